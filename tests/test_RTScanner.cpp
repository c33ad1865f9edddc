/*
 * Tests the camera screen with a still picture as the camera and a scripted worker behind it.
 * ScannerTest writes a synthetic page to a PNG and names it in the settings; startScripted then
 * starts the shell and swaps in a worker that runs ScriptedRoot. WorkerScript is static state
 * shared by the test's thread and the worker: the test fills in answers and works the gate, the
 * command handler takes answers and counts commands. Cases wait on that count, because with one
 * request in flight at a time a second command shows that the first answer has been handled.
 */
#include <QTest>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>

#include "RTScanner.h"
#include "file/ImageEncoder.h"
#include "interfaces/widgets/Quad.h"
#include "interfaces/widgets/VectorCanvas.h"
#include "platform/Camera.h"
#include "platform/FrameClock.h"
#include "support/ShellFixture.h"
#include "support/SyntheticPhoto.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerMessages.h"

namespace {

using nlohmann::json;

// The worker's side of the cases: "find_edges" answers the next scripted
// CornerArray (an empty one once the script is spent), or runs the real
// detector; a held gate keeps each command waiting until it opens.
struct WorkerScript {
    // Guards answers, realDetector and held. The count is atomic instead, so a test can poll it
    // without taking the lock.
    static inline std::mutex mutex;
    static inline std::condition_variable opened;
    static inline std::deque<std::vector<double>> answers;
    static inline bool realDetector = false;
    static inline bool held = false;
    static inline std::atomic<int> received{0};

    // Also opens the gate and sets the count to 0, so a case that wants commands held calls
    // hold(true) after this. It does not wake a command already waiting; hold(false) does that.
    static void reset(std::deque<std::vector<double>> script, bool real = false) {
        std::lock_guard lock(mutex);
        answers = std::move(script);
        realDetector = real;
        held = false;
        received = 0;
    }
    static void hold(bool on) {
        {
            std::lock_guard lock(mutex);
            held = on;
        }
        // Notified after the lock is released, so the woken command can take the mutex at once.
        opened.notify_all();
    }
};

class ScriptedRoot : public WorkerCommandBase {
  public:
    ScriptedRoot() {
        addOperation(WorkerFullOps::FIND_EDGES, 3, 4, json::array({json::array()}),
                     [](const json& arguments, const Progress& progress) {
                         // Counted before the gate, so waitForCommands also sees a command that is
                         // still held.
                         ++WorkerScript::received;
                         std::unique_lock lock(WorkerScript::mutex);
                         WorkerScript::opened.wait(lock, [] { return !WorkerScript::held; });
                         if (WorkerScript::realDetector) {
                             // Detection takes time, and holding the mutex through it would block
                             // a test that calls hold or reset meanwhile.
                             lock.unlock();
                             ExtractionCarte extractor = WorkerFullOps::newExtractor(true);
                             return WorkerFullOps::find_edges(extractor, arguments, progress);
                         }
                         std::vector<double> answer;
                         if (!WorkerScript::answers.empty()) {
                             answer = WorkerScript::answers.front();
                             WorkerScript::answers.pop_front();
                         }
                         // The answer carries one value, the flat list x, y, x, y and so on, which
                         // is empty when the script has run out.
                         return json::array({json(answer)});
                     });
    }
};

// A 640 x 480 camera picture with a page in it, served by the still camera.
class ScannerTest : public ShellFixture {
  protected:
    void adjust(DeploymentSettings& settings) override {
        const std::filesystem::path picture = dir / "camera.png";
        source = syntheticPhoto(640, 480, turnedRectangle({320, 240}, 400, 300, 5));
        const std::vector<uint8_t> png = ImageEncoder::png(*source);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the settings name it.
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        settings.camera_image = picture.string();
        settings.camera_still = "true";
    }

    // The shell, with the scripted worker in place of the app's.
    void startScripted(std::deque<std::vector<double>> script, bool real = false) {
        start();
        waitForWorker();
        // Set before the new worker starts, so its first command cannot meet answers or a closed
        // gate left by an earlier case.
        WorkerScript::reset(std::move(script), real);
        Main::worker = std::make_unique<WorkerManager>(WorkerManager::rootClass<ScriptedRoot>());
        Main::worker->start();
    }

    void TearDown() override {
        // A command left waiting at the gate would keep the worker's thread from finishing, so the
        // gate opens before the fixture takes the shell down.
        WorkerScript::hold(false);
        ShellFixture::TearDown();
    }

    // Frames go by until the worker has taken `count` commands.
    static bool waitForCommands(int count) {
        // qWaitFor handles events while it waits, which lets frames and answers through on this
        // thread. It gives false after five seconds, so callers assert the result.
        return QTest::qWaitFor([count] { return WorkerScript::received >= count; }, 5000);
    }

    static void waitForPicture(const RTScanner& scanner) {
        // A failed assertion leaves only this helper; the calling case is marked as failed but
        // goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.camera->hasPicture(); }, 2000));
    }

    // The picture as drawn. PNG loses nothing, so captured pixels can be compared with it exactly.
    std::optional<Bitmap> source;
};

// Thumbnail pixels to display pixels of a 960-wide picture.
std::vector<Point2D> toDisplay(const std::vector<Point2D>& points) {
    // One factor serves both axes, since 88 x 66 and 960 x 720 have the same proportions: (11, 22)
    // becomes (120, 240).
    std::vector<Point2D> out;
    for (const Point2D& p : points)
        out.push_back({p.x / 88 * 960, p.y / 88 * 960});
    return out;
}

void expectPoints(const std::vector<Point2D>& actual, const std::vector<Point2D>& expected) {
    // A different number of points ends the helper here, before the loop could index past the
    // shorter list. Order counts too: points are compared by position.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

// The thickness is the distance from the segment to either long side, so a band is twice as wide.
// In the third case the segment runs by (-3, -4), of length 5; the perpendicular scaled to 2.5 is
// (2, -1.5), which gives (7, 3.5) and (3, 6.5) around (5, 5). The corners go across the start,
// then back across the end.
TEST(RTScannerLine, IsABandAlongTheSegmentCutSquare) {
    struct Case {
        QPointF from, to;
        double thickness;
        std::vector<QPointF> expected;
    };
    for (const Case& c : {Case{{0, 0}, {10, 0}, 2, {{0, 2}, {0, -2}, {10, -2}, {10, 2}}},
                          Case{{0, 0}, {0, 10}, 1, {{-1, 0}, {1, 0}, {1, 10}, {-1, 10}}},
                          Case{{5, 5}, {2, 1}, 2.5, {{7, 3.5}, {3, 6.5}, {0, 2.5}, {4, -0.5}}}}) {
        const QPolygonF band = RTScanner::line(c.from, c.to, c.thickness);
        ASSERT_EQ(band.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(band[i].x(), c.expected[std::size_t(i)].x(), 1e-9) << i;
            EXPECT_NEAR(band[i].y(), c.expected[std::size_t(i)].y(), 1e-9) << i;
        }
    }
}

TEST_F(ScannerTest, CameraScreenGeometryFollowsTheScreenWidth) {
    start();
    for (double S : {540.0, 720.0, 1080.0, 333.0}) {
        // With false as the third argument the first one is the picture's height, and the width
        // follows at 4:3: for 540 the height is 486 and the width 648.
        RTScanner scanner(0.9 * S, 88, false);
        EXPECT_NEAR(scanner.rewidth, 1.2 * S, 1e-9) << S;
        const QRectF picture = Main::realGeometry(scanner.affichage);
        EXPECT_NEAR(picture.width(), 1.2 * S, 1e-9) << S;
        EXPECT_NEAR(picture.height(), 0.9 * S, 1e-9) << S;
        EXPECT_EQ(scanner.bd_mini.width, 88);
        EXPECT_EQ(scanner.bd_mini.height, 66);
        EXPECT_FALSE(scanner.bd_mini.transparent);
    }
}

// Answers in thumbnail pixels, in the order the worker gives them, and the
// outline that must stand afterwards, in thumbnail pixels.
struct AnswerCase {
    const char* name;
    // Each inner list is one answer, as flat x, y pairs.
    std::deque<std::vector<double>> answers;
    std::vector<Point2D> outline;
};
// PrintedName builds the test's name from this text, so two cases must still differ once testName
// has replaced their punctuation.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ScannerAnswers : public ScannerTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(ScannerAnswers, OutlineIsTheFirstFourPointsStrictlyInsideThePicture) {
    const AnswerCase& c = GetParam();
    startScripted(c.answers);
    RTScanner scanner(960, 88);
    // One more command than the script: every scripted answer has been handled.
    ASSERT_TRUE(waitForCommands(int(c.answers.size()) + 1));
    expectPoints(scanner.res, toDisplay(c.outline));
    // The drawing: the fill, then one band per side.
    const auto& shapes = scanner.overlay->shapes();
    // Without an outline nothing is drawn, and the case stops before it reads corners that do not
    // exist.
    if (c.outline.empty()) {
        EXPECT_TRUE(shapes.empty());
        return;
    }
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0].color, QColor(0x8B, 0xF3, 0xB5, 51));
    ASSERT_EQ(shapes[0].polygon.size(), 4);
    EXPECT_NEAR(shapes[0].polygon[2].x(), c.outline[2].x / 88 * 960, 1e-9);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(shapes[i].color, QColor(0x80, 0x80, 0xFF)) << i;
    // The first and last bands show that the sides follow the order of the corners and that the
    // fourth closes the outline back to the first corner.
    EXPECT_EQ(shapes[1].polygon, RTScanner::line(shapes[0].polygon[0], shapes[0].polygon[1], 2));
    EXPECT_EQ(shapes[4].polygon, RTScanner::line(shapes[0].polygon[3], shapes[0].polygon[0], 2));
}

// The same four corners twice, as the worker sends them and as points; they lie strictly inside 88
// x 66.
const std::vector<double> GOOD = {10, 10, 70, 12, 75, 55, 8, 50};
const std::vector<Point2D> GOOD_OUTLINE = {{10, 10}, {70, 12}, {75, 55}, {8, 50}};

// The bounds themselves count as outside. In the third case (88, 10) and (70, 0) are dropped, and
// the remaining four of the six points make the outline. With fewer than four points left, the
// previous outline stands, or none if there was none.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScannerAnswers,
    testing::Values(AnswerCase{"four inside", {GOOD}, GOOD_OUTLINE},
                    AnswerCase{"x 0 dropped, next candidate moves up",
                               {{0, 10, 70, 12, 75, 55, 8, 50, 30, 30}},
                               {{70, 12}, {75, 55}, {8, 50}, {30, 30}}},
                    AnswerCase{"x at the width and y 0 dropped",
                               {{88, 10, 70, 0, 75, 55, 8, 50, 30, 30, 40, 20}},
                               {{75, 55}, {8, 50}, {30, 30}, {40, 20}}},
                    AnswerCase{"y at the height dropped",
                               {{10, 66, 10, 10, 70, 12, 75, 55, 8, 50}},
                               GOOD_OUTLINE},
                    AnswerCase{"more than four kept",
                               {{10, 10, 70, 12, 75, 55, 8, 50, 30, 30, 40, 20}},
                               GOOD_OUTLINE},
                    AnswerCase{"three kept: nothing", {{0, 10, 70, 12, 75, 55, 8, 50}}, {}},
                    AnswerCase{"empty after a good one keeps it", {GOOD, {}}, GOOD_OUTLINE},
                    AnswerCase{"outside points after a good one keep it",
                               {GOOD, {-5, 3, 100, 4, 20, 90, 30, 30}},
                               GOOD_OUTLINE},
                    AnswerCase{"a newer good one replaces it",
                               {GOOD, {20, 20, 60, 20, 60, 40, 20, 40}},
                               {{20, 20}, {60, 20}, {60, 40}, {20, 40}}}),
    PrintedName());

TEST_F(ScannerTest, ShutterTakesTheFrameLessItsLastRowAndColumnWithCornersInPhotoPixels) {
    // (44, 33) in the thumbnail is (480, 360) in display pixels.
    startScripted({{44, 33, 80, 5, 80, 60, 5, 60}});
    RTScanner scanner(960, 88);
    waitForPicture(scanner);
    // The second command is sent only after the first answer has been handled, so the outline is
    // in place.
    ASSERT_TRUE(waitForCommands(2));
    ASSERT_EQ(scanner.res.size(), 4u);
    EXPECT_EQ(scanner.camera->captureSize(), QSize(640, 480));
    // The shutter's notice comes from a button of the screen on show; that
    // screen is the target itself, so the navigation changes no screen and
    // the new photo and corners stay where the capture put them.
    root()->showScreen("Resize");
    auto* button = new QWidget(root()->currentScreen()->group);
    scanner.takePhoto(button);

    ASSERT_TRUE(Main::photo.has_value());
    EXPECT_EQ(Main::photo->width, 639);
    EXPECT_EQ(Main::photo->height, 479);
    EXPECT_FALSE(Main::photo->transparent);
    // (638, 478) is the last pixel of the 639 x 479 photo. Finding it at the same place in the
    // source shows that the picture was cut at the right and bottom, not shifted or scaled.
    for (auto [x, y] : {std::pair{0, 0}, {638, 478}, {320, 17}})
        EXPECT_EQ(Main::photo->getPixel32(x, y), source->getPixel32(x, y)) << x << "," << y;
    ASSERT_EQ(Main::points.size(), 4u);
    // Both axes use the ratio of the widths, 639 / 960: 480 becomes 319.5 and 360 becomes 239.625.
    // The ratio of the heights, 479 / 720, would give 239.5 for y.
    EXPECT_NEAR(Main::points[0].x, 319.5, 1e-9);
    EXPECT_NEAR(Main::points[0].y, 239.625, 1e-9);
    // The camera is released and nothing more is asked.
    EXPECT_TRUE(scanner.isDestroyed);
    EXPECT_FALSE(scanner.camera->isActive());
    EXPECT_EQ(ScreenRoot::current_screen, "Resize");
}

TEST_F(ScannerTest, ShutterBeforeAnyOutlineGivesAnEmptyPointList) {
    startScripted({});
    RTScanner scanner(960, 88);
    waitForPicture(scanner);
    ASSERT_TRUE(waitForCommands(2));
    // A leftover point, so that an empty list afterwards shows the shutter replaced it and did not
    // merely leave it alone.
    Main::points = {{1, 2}};
    QWidget button;
    scanner.takePhoto(&button);
    EXPECT_TRUE(Main::photo.has_value());
    EXPECT_TRUE(Main::points.empty());
}

TEST_F(ScannerTest, ShutterBeforeThePictureOrOnceRemovedDoesNothing) {
    startScripted({});
    RTScanner scanner(960, 88);
    QWidget button;
    // Checked without waiting first, since the next tap has to come before the camera's picture.
    ASSERT_FALSE(scanner.camera->hasPicture());
    scanner.takePhoto(&button);
    EXPECT_FALSE(Main::photo.has_value());
    EXPECT_FALSE(scanner.isDestroyed);

    waitForPicture(scanner);
    scanner.takePhoto(&button);
    ASSERT_TRUE(Main::photo.has_value());
    // A second tap while the screen changes.
    Main::photo.reset();
    scanner.takePhoto(&button);
    EXPECT_FALSE(Main::photo.has_value());
}

TEST_F(ScannerTest, ThumbnailIsThePictureStretchedWithoutSmoothing) {
    startScripted({});
    RTScanner scanner(960, 88);
    waitForPicture(scanner);
    // A frame before the picture sends a blank thumbnail, which the worker may
    // not have counted yet; the one after it carries the picture.
    ASSERT_TRUE(waitForCommands(WorkerScript::received + 2));
    // Pixel (x, y) of the thumbnail is the preview's pixel under its centre:
    // at 88 / 320 the thumbnail's first pixel takes the preview's pixel 1.
    Bitmap preview(320, 240, false);
    scanner.camera->drawPreview(preview, {}, false);
    for (auto [x, y] : {std::pair{0, 0}, {87, 65}, {40, 30}}) {
        // Rounded down after scaling the pixel's centre: the last thumbnail pixel (87, 65) takes
        // (318, 238).
        const int px = int((x + 0.5) * 320 / 88), py = int((y + 0.5) * 240 / 66);
        EXPECT_EQ(scanner.bd_mini.getPixel32(x, y), preview.getPixel32(px, py)) << x << "," << y;
    }
}

TEST_F(ScannerTest, AtMostOneRequestIsInFlightWhateverTheFrames) {
    startScripted({}, true);
    // startScripted leaves the gate open, so it is closed here, before the scanner can send
    // anything.
    WorkerScript::hold(true);
    auto scanner = std::make_unique<RTScanner>(960, 88);
    ASSERT_TRUE(waitForCommands(1));
    // Each tick is a chance to send a second request while the first is still unanswered.
    for (int i = 0; i < 100; ++i) {
        FrameClock::instance().tick();
        QTest::qWait(1);
    }
    // Whatever was sent while the first command waited now reaches the worker.
    scanner->remove();
    // The scanner is removed before the gate opens; otherwise the first answer would rightly allow
    // another request and the count would no longer tell the two apart.
    WorkerScript::hold(false);
    QTest::qWait(300);
    EXPECT_EQ(WorkerScript::received, 1);
}

TEST_F(ScannerTest, RemovedScannersLateAnswerChangesNothingAndSendsNothing) {
    startScripted({GOOD, GOOD}, false);
    WorkerScript::hold(true);
    auto scanner = std::make_unique<RTScanner>(960, 88);
    ASSERT_TRUE(waitForCommands(1));
    // Needed because a tap before the picture does nothing, and the scanner would then stay alive.
    waitForPicture(*scanner);
    QWidget button;
    scanner->takePhoto(&button);
    ASSERT_TRUE(Main::points.empty());
    WorkerScript::hold(false);
    QTest::qWait(300);
    // The held command has now been answered with four good corners, yet the list stays as the
    // shutter left it.
    EXPECT_TRUE(Main::points.empty());
    EXPECT_EQ(WorkerScript::received, 1);

    // An answer for a scanner already deleted goes nowhere.
    WorkerScript::reset({GOOD});
    WorkerScript::hold(true);
    auto second = std::make_unique<RTScanner>(960, 88);
    ASSERT_TRUE(waitForCommands(1));
    // Deleted while its command waits at the gate, so the answer arrives with no scanner to
    // receive it.
    second.reset();
    WorkerScript::hold(false);
    QTest::qWait(300);
    EXPECT_EQ(WorkerScript::received, 1);
}

TEST_F(ScannerTest, FramesWithoutARunningWorkerSendNothingAndLaterFramesTryAgain) {
    start();
    waitForWorker();
    Main::worker.reset();
    RTScanner scanner(960, 88);
    for (int i = 0; i < 5; ++i)
        FrameClock::instance().tick();
    // Were this flag left set by a frame that could not send, later frames would take a request to
    // be in flight and never try again.
    EXPECT_FALSE(scanner.working);

    WorkerScript::reset({GOOD});
    // Built but not started: besides a missing worker, this is the other state in which frames
    // must send nothing.
    Main::worker = std::make_unique<WorkerManager>(WorkerManager::rootClass<ScriptedRoot>());
    for (int i = 0; i < 5; ++i)
        FrameClock::instance().tick();
    EXPECT_FALSE(scanner.working);
    Main::worker->start();
    // The first command receives the good corners; the second shows they were handled. The empty
    // answers that follow do not clear the outline.
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_EQ(scanner.res.size(), 4u);
}

}  // namespace

namespace {

class ScannerWithoutCamera : public ScannerTest {
  protected:
    // Does not call the base version, so no picture is written and the settings name a file that
    // does not exist.
    void adjust(DeploymentSettings& settings) override {
        settings.camera_still = "true";
        settings.camera_image = (dir / "missing.jpg").string();
    }
};

TEST_F(ScannerWithoutCamera, ShowsNothingSendsNothingAndIgnoresTheShutter) {
    startScripted({GOOD});
    RTScanner scanner(960, 88);
    EXPECT_EQ(scanner.camera, nullptr);
    // The waits between ticks give a wrongly sent command time to reach the worker and be counted.
    for (int i = 0; i < 20; ++i) {
        FrameClock::instance().tick();
        QTest::qWait(5);
    }
    EXPECT_EQ(WorkerScript::received, 0);
    EXPECT_TRUE(scanner.affichage->isHidden());
    QWidget button;
    scanner.takePhoto(&button);
    EXPECT_FALSE(Main::photo.has_value());
    // Removal has to work without a camera to release.
    scanner.remove();
}

}  // namespace
