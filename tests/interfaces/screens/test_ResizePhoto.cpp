/*
 * Checks the corner-adjusting screen against a scripted worker, so the points it receives are
 * known exactly. answer() queues point lists; open() swaps the worker in, sets the photo and the
 * captured corners and shows the screen, which sends "find_edges" by itself; waitForAnswers() then
 * runs the event loop until the result has been handed over. Outcomes are read from Main::points,
 * the drawn shapes and the visible buttons. The script is shared between the interface thread and
 * the worker's, so it is reached through its lock.
 */
#include <QMouseEvent>
#include <QProgressBar>
#include <chrono>
#include <deque>
#include <mutex>
#include <ostream>
#include <thread>

#include "RTScanner.h"
#include "interfaces/screens/ResizePhoto.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/VectorCanvas.h"
#include "platform/FrameClock.h"
#include "support/ShellFixture.h"
#include "workers/WorkerMessages.h"

namespace {

// What the scripted worker was sent and what it answers, shared with its thread.
struct Script {
    // Guards the other fields. It is not recursive, so helpers such as sentCount(), which lock it
    // themselves, must not be called while it is held.
    std::mutex lock;
    // Answers in 240-wide pixels, one per command; an empty list once they run out.
    std::deque<std::vector<double>> answers;
    std::vector<nlohmann::json> sent;  // width, height, settings of each command
    // Counted after the delay, so a command can already be in sent while this number still lags
    // behind.
    int answered = 0;
    int delay_ms = 0;
};
// One script serves the whole process, which is why SetUp() empties it for each test.
Script& script() {
    static Script s;
    return s;
}

// A worker root whose "find_edges" answers from the script.
class ScriptedWorker : public WorkerCommandBase {
  public:
    ScriptedWorker() {
        addOperation("find_edges", 3, 4, nlohmann::json::array({nlohmann::json::array()}),
                     [](const nlohmann::json& arguments, const Progress& progress) {
                         int delay = 0;
                         std::vector<double> answer;
                         {
                             // The lock is released at the end of this block, before the sleep;
                             // otherwise a test could not look at the script while an answer is
                             // held back. The delay is copied here, so a later change affects just
                             // the commands still to come.
                             std::lock_guard guard(script().lock);
                             script().sent.push_back(nlohmann::json::array(
                                 {arguments[1], arguments[2],
                                  arguments.size() > 3 ? arguments[3] : nullptr}));
                             if (!script().answers.empty()) {
                                 answer = script().answers.front();
                                 script().answers.pop_front();
                             }
                             delay = script().delay_ms;
                         }
                         progress(50);
                         std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                         std::lock_guard guard(script().lock);
                         ++script().answered;
                         return nlohmann::json::array({answer});
                     });
    }
};

// Photo pixels to the 240-wide copy's for a 960-wide photo (exact: factor 4).
std::vector<double> inCopy(const std::vector<Point2D>& photoPoints) {
    std::vector<double> numbers;
    for (Point2D p : photoPoints) {
        numbers.push_back(p.x / 4);
        numbers.push_back(p.y / 4);
    }
    return numbers;
}

// The values are multiples of 4, so inCopy() and the scaling back give them exactly: (300, 800)
// becomes (75, 200) and returns as (300, 800).
const std::vector<Point2D> CORNERS = {{100, 100}, {300, 100}, {300, 800}, {100, 800}};

// The 540 x 960 window shows a 960 x 972 photo at half size (486 x 480 on
// screen), turned so that the photo's top edge runs down the right-hand side.
class ResizePhotoTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        std::lock_guard guard(script().lock);
        script().answers.clear();
        script().sent.clear();
        script().answered = 0;
        script().delay_ms = 0;
    }

    // The shell with a scripted worker, started or not, and a capture.
    void open(const std::vector<Point2D>& captured, bool workerRuns = true, int W = 960,
              int H = 972) {
        start();
        waitForWorker();
        // Must be in place before showScreen(), because the screen sends its first command on its
        // own. If the worker is not yet running, that command waits and is answered after
        // startWorker().
        Main::worker = std::make_unique<WorkerManager>(WorkerManager::rootClass<ScriptedWorker>());
        if (workerRuns) startWorker();
        Main::photo = Bitmap(W, H, false, 0xFF808080);
        Main::points = captured;
        root()->showScreen("Resize");
        screen = current<ResizePhoto>();
        ASSERT_NE(screen, nullptr);
    }
    void startWorker() {
        Main::worker->start();
        ASSERT_TRUE(QTest::qWaitFor([] { return Main::worker->state() == WorkerState::Running; }));
    }
    void answer(std::vector<double> numbers) {
        std::lock_guard guard(script().lock);
        script().answers.push_back(std::move(numbers));
    }
    std::size_t sentCount() {
        std::lock_guard guard(script().lock);
        return script().sent.size();
    }
    nlohmann::json sent(std::size_t i) {
        std::lock_guard guard(script().lock);
        return script().sent.at(i);
    }
    // The count is the total since SetUp(), not the number since the last call.
    void waitForAnswers(int count) {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            std::lock_guard guard(script().lock);
            return script().answered >= count;
        }));
        // The answer is handed out on the interface thread, between events.
        QTest::qWait(50);
    }

    // A touch going down and lifting on the photo point (x, y).
    void touch(Point2D photoPoint) {
        auto* area = screen->findChild<QWidget*>("touchArea");
        // The quarter turn: y grows leftwards from the right-hand edge at 486 and x grows
        // downwards, both halved. Photo point (120, 120) is touched at (426, 60).
        const QPointF at(486 - photoPoint.y / 2, photoPoint.x / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, area->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // sendEvent() delivers at once, so Main::points can be read as soon as touch()
            // returns.
            QCoreApplication::sendEvent(area, &event);
        }
    }
    bool shown(const char* name) {
        auto* button = screen->findChild<Button*>(name);
        return button && button->isVisible();
    }
    const std::vector<VectorCanvas::Shape>& shapes() {
        return screen->findChild<VectorCanvas*>()->shapes();
    }

    // Set by open(); touch(), shown() and shapes() use it unchecked, so they come after open().
    ResizePhoto* screen = nullptr;
};

TEST_F(ResizePhotoTest, SendsTheCopyWithItsOwnDetectorSettingsAndDrawsTheResult) {
    answer(inCopy({CORNERS[0], CORNERS[1], CORNERS[2], CORNERS[3], {500, 500}}));
    open({});
    EXPECT_FALSE(shown("back"));
    waitForAnswers(1);

    ASSERT_EQ(sentCount(), 1u);
    EXPECT_EQ(
        sent(0),
        nlohmann::json::parse(
            R"([240, 243, {"pas": 0.4, "debug": false, "nb_lignes": 10, "seuilBasOuf": 30}])"));
    EXPECT_EQ(Main::points, CORNERS);
    EXPECT_EQ(screen->findChild<QProgressBar*>()->value(), 100);
    EXPECT_TRUE(shown("back"));
    EXPECT_TRUE(shown("forward"));

    // Five green circles at half the photo's pixels, then four blue bands.
    ASSERT_EQ(shapes().size(), 9u);
    EXPECT_EQ(shapes()[4].centre, QPointF(250, 250));
    EXPECT_EQ(shapes()[4].radius, 5);
    EXPECT_EQ(shapes()[4].color, QColor(0x00FF00));
    EXPECT_EQ(shapes()[5].color, QColor(0x42A0FF));
    EXPECT_EQ(shapes()[5].polygon, RTScanner::line({50, 50}, {150, 50}, 3));
}

TEST_F(ResizePhotoTest, PhotoWidthsWhoseCopyFallsShortAreStillScaledByTheirOwnWidth) {
    // 1439 × 240 / 1439 is just below 240 in real arithmetic.
    answer({10, 10, 100, 10, 100, 100, 10, 100});
    open({}, true, 1439, 1079);
    waitForAnswers(1);
    // The copy is sent as 239 wide, yet the points are scaled by 1439 / 240, about 5.996, and not
    // by 1439 / 239, about 6.021: 10 becomes 59.96 rather than 60.21.
    EXPECT_EQ(sent(0)[0], 239);
    const double k = 1439.0 / 240;
    EXPECT_EQ(Main::points,
              (std::vector<Point2D>{
                  {10 * k, 10 * k}, {100 * k, 10 * k}, {100 * k, 100 * k}, {10 * k, 100 * k}}));
}

TEST_F(ResizePhotoTest, PointsOnTheFramesEdgeAreDroppedAndTheRestMoveUp) {
    // x = 0, x = W, y = 0 and y = H are outside; 972 / 4 = 243.
    answer({0, 50, 10, 10, 240, 50, 20, 10, 50, 0, 20, 200, 50, 243, 10, 200, 30, 30});
    open({});
    waitForAnswers(1);
    // Five of the nine points lie inside. Times 4, the first four of them are the corners, and
    // (30, 30) stays as a spare, which gives 5 circles and 4 bands.
    EXPECT_EQ(Main::points, (std::vector<Point2D>{{40, 40}, {80, 40}, {80, 800}, {40, 800}}));
    EXPECT_EQ(shapes().size(), 5u + 4u);
}

TEST_F(ResizePhotoTest, AThreePointResultLowersTheThresholdAndSendsAgain) {
    answer(inCopy({{100, 100}, {300, 100}, {300, 800}}));
    answer(inCopy(CORNERS));
    open({});
    waitForAnswers(2);
    ASSERT_EQ(sentCount(), 2u);
    // Fewer than four points count as a short result; the next command lowers the threshold by a
    // tenth, 30 × 0.9 = 27.
    EXPECT_DOUBLE_EQ(sent(1)[2]["seuilBasOuf"].get<double>(), 27);
    EXPECT_EQ(Main::points, CORNERS);
    EXPECT_TRUE(shown("forward"));
}

TEST_F(ResizePhotoTest, BetweenAShortResultAndTheNextOnlyTheWayBackIsOffered) {
    answer(inCopy({{100, 100}, {300, 100}, {300, 800}}));
    open({});
    {
        std::lock_guard guard(script().lock);
        script().delay_ms = 300;  // the second answer comes late
    }
    waitForAnswers(1);
    // Waits until the second command has been taken up while its answer is still held back; the
    // checks below describe just this interval.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentCount() == 2; }));
    EXPECT_TRUE(shown("back"));
    EXPECT_FALSE(shown("forward"));
    EXPECT_TRUE(Main::points.empty());
}

// After the last short result the capture's corners stand, so the user can go on.
struct FallbackCase {
    std::vector<Point2D> captured;
    std::vector<Point2D> expected;
};
void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << (c.captured.empty() ? "no live corners: the photo's own" : "the live corners");
}
class ResizePhotoFallback : public ResizePhotoTest,
                            public testing::WithParamInterface<FallbackCase> {};

TEST_P(ResizePhotoFallback, AfterTheLastShortResult) {
    // No answer is queued, so each command gets an empty list and counts as short, up to the last
    // send.
    open(GetParam().captured);
    waitForAnswers(ResizePhoto::MAX_SENDS);
    ASSERT_EQ(sentCount(), std::size_t(ResizePhoto::MAX_SENDS));
    // Each threshold is 0.9 times the one before. The table needs an entry for every send, so it
    // has to grow with MAX_SENDS.
    const double thresholds[] = {30, 27, 24.3, 21.87};
    for (std::size_t i = 0; i < sentCount(); ++i) {
        EXPECT_NEAR(sent(i)[2]["seuilBasOuf"].get<double>(), thresholds[i], 1e-9);
    }
    EXPECT_EQ(Main::points, GetParam().expected);
    EXPECT_TRUE(shown("back"));
    EXPECT_TRUE(shown("forward"));
}

INSTANTIATE_TEST_SUITE_P(Capture, ResizePhotoFallback,
                         testing::Values(FallbackCase{CORNERS, CORNERS},
                                         FallbackCase{{},
                                                      {{0, 0}, {960, 0}, {960, 972}, {0, 972}}}),
                         PrintedName());

// A touch before the first result: the capture's corners, if any, are drawn
// with their sides and nothing moves; the first result then takes over.
struct EarlyTouchCase {
    std::vector<Point2D> captured;
    // Four corner circles and four sides make 8; an empty capture draws nothing.
    std::size_t shapes;
};
void PrintTo(const EarlyTouchCase& c, std::ostream* os) {
    *os << (c.captured.empty() ? "empty capture" : "four live corners");
}
class ResizePhotoEarlyTouch : public ResizePhotoTest,
                              public testing::WithParamInterface<EarlyTouchCase> {};

TEST_P(ResizePhotoEarlyTouch, MovesNothingUntilTheFirstResult) {
    open(GetParam().captured, false);
    touch({120, 120});
    EXPECT_EQ(shapes().size(), GetParam().shapes);
    EXPECT_EQ(Main::points, GetParam().captured);

    // Queued before the worker starts, because the screen's command is already waiting for it.
    answer(inCopy({CORNERS[0], CORNERS[1], CORNERS[2], CORNERS[3], {150, 150}}));
    startWorker();
    waitForAnswers(1);
    touch({120, 120});
    // Corner 0 at (100, 100) is nearest to the touch, so it jumps to the spare point (150, 150),
    // not to the touched place.
    EXPECT_EQ(Main::points[0], (Point2D{150, 150}));
}

INSTANTIATE_TEST_SUITE_P(Capture, ResizePhotoEarlyTouch,
                         testing::Values(EarlyTouchCase{{}, 0}, EarlyTouchCase{CORNERS, 8}),
                         PrintedName());

// The touch rule on a result whose corners all passed the filter: the
// candidates follow the corners in the list.
struct TouchCase {
    const char* name;
    std::vector<Point2D> candidates;
    Point2D touch;
    std::vector<Point2D> expected;
};
void PrintTo(const TouchCase& c, std::ostream* os) {
    *os << c.name;
}
class ResizePhotoTouch : public ResizePhotoTest, public testing::WithParamInterface<TouchCase> {};

// The touch picks the corner nearest to it, then the candidate nearest to the touch, not to the
// corner. On equal distances the earlier entry wins: (300, 450) is 350 from both corner 1 and
// corner 2, and corner 1 moves.
TEST_P(ResizePhotoTouch, MovesTheNearestCornerOntoTheNearestFreeCandidate) {
    std::vector<Point2D> result = CORNERS;
    result.insert(result.end(), GetParam().candidates.begin(), GetParam().candidates.end());
    answer(inCopy(result));
    open({});
    waitForAnswers(1);
    touch(GetParam().touch);
    EXPECT_EQ(Main::points, GetParam().expected);
    // The candidate stays in the list at its own place.
    EXPECT_EQ(shapes().size(), result.size() + 4);
}

// Candidates are weighed in list order. In the blocking case the touch at (190, 100) belongs to
// corner 0; (50, 100) at distance 140 is taken up first, (300, 100) at 110 is nearer but occupied
// by corner 1, so it just lowers the distance to beat, and (75, 100) at 115 no longer beats it. In
// the last case the occupied point at distance 0 blocks (310, 790) the same way.
INSTANTIATE_TEST_SUITE_P(
    Rule, ResizePhotoTouch,
    testing::Values(TouchCase{"nearest corner takes the nearest candidate",
                              {{500, 500}, {320, 780}},
                              {330, 760},
                              {{100, 100}, {300, 100}, {320, 780}, {100, 800}}},
                    TouchCase{"halfway between corners 1 and 2 takes corner 1",
                              {{340, 450}},
                              {300, 450},
                              {{100, 100}, {340, 450}, {300, 800}, {100, 800}}},
                    TouchCase{"of two equally near candidates the earlier",
                              {{120, 140}, {140, 120}},
                              {120, 120},
                              {{120, 140}, {300, 100}, {300, 800}, {100, 800}}},
                    TouchCase{
                        "a candidate on another corner is not taken and blocks the farther ones",
                        {{50, 100}, {300, 100}, {75, 100}},
                        {190, 100},
                        {{50, 100}, {300, 100}, {300, 800}, {100, 800}}},
                    TouchCase{"a touch right on a corner moves nothing",
                              {{100, 100}, {300, 100}, {300, 800}, {100, 800}, {310, 790}},
                              {300, 800},
                              CORNERS}),
    PrintedName());

TEST_F(ResizePhotoTest, AScreenThatWasLeftIgnoresItsLateAnswer) {
    answer(inCopy({{100, 100}, {300, 100}, {300, 800}}));
    {
        std::lock_guard guard(script().lock);
        script().delay_ms = 300;
    }
    open(CORNERS);
    // Leaves the screen only once the worker holds its command, so that an answer is really
    // outstanding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentCount() == 1; }));
    root()->showScreen("Help");  // a screen that sends the worker nothing
    Main::points = {{1, 2}};
    waitForAnswers(1);
    // On the shown screen a three-point answer would lead to a second command; here none is sent,
    // and the marker (1, 2) set after leaving is untouched.
    EXPECT_EQ(sentCount(), 1u);
    EXPECT_EQ(Main::points, (std::vector<Point2D>{{1, 2}}));
}

}  // namespace
