/*
 * Drives a WorkerManager and its worker thread with a fake root whose answers show which command
 * they belong to. A test sends commands through callbacks that fill an Inbox, then spins the Qt
 * event loop with qWaitFor, because the callbacks run on the test's own thread only while events
 * are processed. That is also why the inboxes need no lock. Answers come back in the order the
 * commands went out, so waiting for the last one is enough to judge the earlier ones. Two cases
 * leave the manager out and use a bare WorkerChannel with a thread of their own.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/WorkerChannel.h"
#include "support/QtTestApp.h"
#include "support/SyntheticPhoto.h"
#include "support/TestSupport.h"
#include "workers/WorkerManager.h"
#include "workers/WorkerMessages.h"

namespace {

using nlohmann::json;

// A failing command is logged, and one case reads the log.
const std::filesystem::path& LOG = logToTempFolder();

// A root whose operations make the routing visible: "find_edges" takes a tag
// and reports tag * 10 + 1, tag * 10 + 2 before answering with the tag;
// "nap" sleeps a few milliseconds; "explode" throws.
class FakeRoot : public WorkerCommandBase {
  public:
    // The two counts are the fewest and most arguments an operation takes. The array after them is
    // the answer the sender gets when the call is refused or throws.
    FakeRoot() {
        addOperation("find_edges", 1, 1, json::array({-1}),
                     [](const json& arguments, const Progress& progress) {
                         // A tag that is not a number makes get throw, so the sender is answered
                         // with the fallback -1.
                         const int tag = arguments[0].get<int>();
                         // Tag 2 reports 21 and 22 and then answers [2], so a number found in an
                         // inbox tells whose command produced it.
                         progress(tag * 10 + 1);
                         progress(tag * 10 + 2);
                         return json::array({tag});
                     });
        addOperation("nap", 0, 0, json::array(), [](const json&, const Progress&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Counted after the sleep, so naps holds the finished ones and not those merely begun.
            ++naps;
            return json::array({"rested"});
        });
        addOperation("explode", 0, 0, json::array({"fallback"}),
                     [](const json&, const Progress&) -> json {
                         // The text is looked for in the log by the failing-command case, so the
                         // two must change together.
                         throw std::runtime_error("detector blew up");
                     });
    }
    // Static because the manager builds its root itself and a test has no handle on it; atomic
    // because the worker thread writes while the test thread reads.
    static inline std::atomic<int> naps = 0;
};

// What one sender saw; it outlives the sender, as a registration would.
struct Inbox {
    std::vector<double> progress;
    std::vector<json> results;
};

class WorkerManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The manager is given a factory and not a finished root.
        manager = std::make_unique<WorkerManager>(WorkerManager::rootClass<FakeRoot>());
        manager->start();
    }

    // Both callbacks hold the inbox by shared_ptr, so it stays alive for as long as a registration
    // does. The return value only says whether the command was handed to the worker, not whether
    // the operation accepted it.
    bool send(const std::string& name, const std::shared_ptr<Inbox>& inbox,
              json arguments = json::array()) {
        return manager->command(
            name, [inbox](double v) { inbox->progress.push_back(v); },
            [inbox](const json& values) { inbox->results.push_back(values); }, arguments);
    }

    // Held by pointer so that a case can destroy the manager midway with reset().
    std::unique_ptr<WorkerManager> manager;
};

TEST_F(WorkerManagerTest, StateGoesFromNotStartedToRunning) {
    WorkerManager idle(WorkerManager::rootClass<FakeRoot>());
    EXPECT_EQ(idle.state(), WorkerState::NotStarted);
    idle.start();
    EXPECT_EQ(idle.state(), WorkerState::Running);
    // A second start of a running worker must leave it as it is.
    idle.start();
    EXPECT_EQ(idle.state(), WorkerState::Running);
}

TEST_F(WorkerManagerTest, ARootThatCannotBeBuiltTerminatesTheWorker) {
    WorkerManager broken(
        []() -> std::unique_ptr<WorkerCommandBase> { throw std::runtime_error("no root"); });
    broken.start();
    // start() itself does not report the failure, so the state is polled until it changes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return broken.state() == WorkerState::Terminated; }, 5000));
    auto inbox = std::make_shared<Inbox>();
    testing::internal::CaptureStderr();
    // A terminated worker refuses a command just as one that was never started: false, and a
    // notice on stderr.
    EXPECT_FALSE(broken.command(
        "nap", [inbox](double) {}, [inbox](const json&) {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not running"), std::string::npos);
}

// The answer of a command sent later must not be taken by the callbacks of one
// that never left.
TEST_F(WorkerManagerTest, ACommandRefusedBeforeTheStartLeavesNoRegistration) {
    WorkerManager late(WorkerManager::rootClass<FakeRoot>());
    auto refused = std::make_shared<Inbox>();
    auto sent = std::make_shared<Inbox>();
    testing::internal::CaptureStderr();
    // An answer carries only the name of its operation, so registrations are told apart by name
    // and order. Had this one been kept, it would be first in line for "find_edges" and would take
    // the answer [2] meant for the next sender.
    EXPECT_FALSE(late.command(
        "find_edges", [refused](double v) { refused->progress.push_back(v); },
        [refused](const json& r) { refused->results.push_back(r); }, json::array({1})));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not running"), std::string::npos);
    late.start();
    ASSERT_TRUE(late.command(
        "find_edges", [sent](double v) { sent->progress.push_back(v); },
        [sent](const json& r) { sent->results.push_back(r); }, json::array({2})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent->results.empty(); }, 5000));
    EXPECT_EQ(sent->results, std::vector<json>{json::array({2})});
    EXPECT_TRUE(refused->results.empty());
    EXPECT_TRUE(refused->progress.empty());
}

// Covers the case of the shutter: the scanner's request is still in flight
// when the scanner goes and the corner screen sends its own.
TEST_F(WorkerManagerTest, EachSenderGetsItsOwnReportsAndAnswerEvenAfterItHasGone) {
    auto scanner = std::make_shared<Inbox>();
    auto screen = std::make_shared<Inbox>();
    auto third = std::make_shared<Inbox>();
    bool inside = false;
    bool nested = false;
    // The flags are captured by reference, as all callbacks share them, but the inbox by value, as
    // the callbacks outlive the block that made them.
    auto record = [&](std::shared_ptr<Inbox> inbox) {
        return std::make_pair(
            [&, inbox](double v) {
                // If one callback were run from within another, inside would still be true here
                // and nested would stay true to the end.
                nested |= inside;
                inside = true;
                inbox->progress.push_back(v);
                inside = false;
            },
            [&, inbox](const json& values) {
                nested |= inside;
                inside = true;
                inbox->results.push_back(values);
                inside = false;
            });
    };
    {
        auto [onProgress, onResult] = record(scanner);
        // All three commands share one name, so only the order of sending can route their reports.
        ASSERT_TRUE(manager->command("find_edges", onProgress, onResult, json::array({1})));
    }
    // The scanner is gone; only its registrations hold its callbacks.
    {
        auto [onProgress, onResult] = record(screen);
        ASSERT_TRUE(manager->command("find_edges", onProgress, onResult, json::array({2})));
    }
    {
        auto [onProgress, onResult] = record(third);
        ASSERT_TRUE(manager->command("find_edges", onProgress, onResult, json::array({3})));
    }
    // The third command is answered last, so by now the first two must have everything they will
    // get.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !third->results.empty(); }, 5000));

    EXPECT_EQ(scanner->progress, (std::vector<double>{11, 12}));
    EXPECT_EQ(scanner->results, std::vector<json>{json::array({1})});
    EXPECT_EQ(screen->progress, (std::vector<double>{21, 22}));
    EXPECT_EQ(screen->results, std::vector<json>{json::array({2})});
    EXPECT_EQ(third->progress, (std::vector<double>{31, 32}));
    EXPECT_EQ(third->results, std::vector<json>{json::array({3})});
    EXPECT_FALSE(nested);
}

// The corner screen sends its retry from inside its result callback.
TEST_F(WorkerManagerTest, AResultCallbackMaySendTheNextCommand) {
    auto second = std::make_shared<Inbox>();
    std::vector<json> first;
    ASSERT_TRUE(manager->command(
        "find_edges", [](double) {},
        [&](const json& values) {
            first.push_back(values);
            // This registers "find_edges" again while the answer to the first "find_edges" is
            // still being delivered. The new registration must survive the clean-up of the old
            // one, and the reports 51 and 52 must reach second.
            send("find_edges", second, json::array({values[0].get<int>() + 1}));
        },
        json::array({4})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->results.empty(); }, 5000));
    // Still one entry: the answer [5] did not come back to the first callback.
    EXPECT_EQ(first, std::vector<json>{json::array({4})});
    EXPECT_EQ(second->progress, (std::vector<double>{51, 52}));
    EXPECT_EQ(second->results, std::vector<json>{json::array({5})});
}

TEST_F(WorkerManagerTest, AFailingCommandIsLoggedAndStillAnsweredOnce) {
    // Taken before the command is sent, so that the text read below includes the failure.
    const LogSince caseLog;
    auto failed = std::make_shared<Inbox>();
    auto after = std::make_shared<Inbox>();
    ASSERT_TRUE(send("explode", failed));
    // This command shows that the worker outlived the exception. As its answer comes later, a
    // second answer to "explode" would already be in the inbox when the results are compared.
    ASSERT_TRUE(send("nap", after));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !after->results.empty(); }, 5000));
    EXPECT_EQ(failed->results, std::vector<json>{json::array({"fallback"})});
    EXPECT_EQ(after->results, std::vector<json>{json::array({"rested"})});
    const std::string log = caseLog.text();
    EXPECT_NE(log.find("explode"), std::string::npos);
    EXPECT_NE(log.find("detector blew up"), std::string::npos);
}

// One command the worker turns down: what it is sent, what its sender must get back, and a piece
// of the notice expected on stderr.
struct RefusedCase {
    const char* what;
    const char* name;
    json arguments;
    json answer;
    const char* notice;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.what;
}

class RefusedCommandTest : public WorkerManagerTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

// A refused command is answered too, so the good "find_edges" of the next
// sender gets its own reports and answer, not the refused one's place.
TEST_P(RefusedCommandTest, IsAnsweredSoTheNextSenderGetsItsOwnAnswer) {
    auto refused = std::make_shared<Inbox>();
    auto next = std::make_shared<Inbox>();
    testing::internal::CaptureStderr();
    // True even for an unknown name, because the operation and its argument count are checked on
    // the worker's side.
    ASSERT_TRUE(send(GetParam().name, refused, GetParam().arguments));
    ASSERT_TRUE(send("find_edges", next, json::array({7})));
    // The outcome is kept and asserted only after the capture has ended: ASSERT_TRUE leaves the
    // test, and GoogleTest allows one stderr capture at a time.
    const bool answered = QTest::qWaitFor([&] { return !next->results.empty(); }, 5000);
    const std::string console = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);
    EXPECT_EQ(refused->results, std::vector<json>{GetParam().answer});
    EXPECT_TRUE(refused->progress.empty());
    EXPECT_EQ(next->results, std::vector<json>{json::array({7})});
    EXPECT_EQ(next->progress, (std::vector<double>{71, 72}));
    EXPECT_NE(console.find(GetParam().notice), std::string::npos) << console;
}

// An unknown operation has no fallback of its own and is answered with an empty array; a wrong
// argument count gets the -1 given for "find_edges" in FakeRoot.
INSTANTIATE_TEST_SUITE_P(
    Worker, RefusedCommandTest,
    ::testing::Values(RefusedCase{"UnknownOperation", "scan_text", json::array(), json::array(),
                                  "no operation \"scan_text\""},
                      RefusedCase{"TooFewArguments", "find_edges", json::array(), json::array({-1}),
                                  "takes 1 arguments, not 0"},
                      RefusedCase{"TooManyArguments", "find_edges", json::array({1, 2}),
                                  json::array({-1}), "not 2"}),
    PrintedName());

// Text that is not UTF-8 cannot be written as JSON; the notices about it
// must neither throw nor stop the worker.
TEST_F(WorkerManagerTest, AMessageHoldingTextThatIsNotUtf8LeavesTheWorkerServing) {
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8. A json value can hold them, but dump()
    // throws on them by default.
    const std::string notUtf8 = "\xff\xfe page";
    std::vector<json> answers;
    // There is no manager here, so answers collects the raw messages, progress reports included.
    WorkerChannel channel([&](json message) { answers.push_back(std::move(message)); });
    std::thread worker([&] { FakeRoot().serve(channel); });
    testing::internal::CaptureStderr();
    // The name is an array and not text, so there is nobody to answer: this message yields only a
    // notice.
    ASSERT_TRUE(channel.sendToWorker(json::array({json::array({notUtf8})})));
    ASSERT_TRUE(channel.sendToWorker(json::array({notUtf8, 1})));
    ASSERT_TRUE(channel.sendToWorker(json::array({"find_edges", notUtf8})));
    ASSERT_TRUE(channel.sendToWorker(json::array({"find_edges", 3})));
    // Five messages are due: one for the unknown name, one fallback for the bad argument, and then
    // the reports 31 and 32 and the answer for tag 3.
    const bool served = QTest::qWaitFor([&] { return answers.size() == 5; }, 5000);
    const std::string console = testing::internal::GetCapturedStderr();
    // Closing lets the worker's loop end; without it join() would wait forever. Both come before
    // the ASSERT, since leaving the test with a joinable thread ends the whole program.
    channel.close();
    worker.join();
    ASSERT_TRUE(served) << console;
    EXPECT_EQ(answers[0], json::array({notUtf8}));
    EXPECT_EQ(answers[1], json::array({"find_edges", -1}));
    EXPECT_EQ(answers.back(), json::array({"find_edges", 3}));
    EXPECT_NE(console.find("must start with its name"), std::string::npos) << console;

    // Arguments given as a bare string are refused at once on the sender's side, with an exception
    // and not a notice.
    EXPECT_THROW(manager->command("find_edges", {}, {}, json(notUtf8)), std::invalid_argument);
}

TEST_F(WorkerManagerTest, MessagesWithoutARegistrationAreDroppedWithANotice) {
    auto next = std::make_shared<Inbox>();
    testing::internal::CaptureStderr();
    // With empty callbacks nothing is registered, yet the worker still sends two reports and an
    // answer, which have nowhere to go.
    ASSERT_TRUE(manager->command("find_edges", {}, {}, json::array({6})));
    // Its answer comes after all messages of the first command, so the notices have been written
    // once it arrives.
    ASSERT_TRUE(send("nap", next));
    const bool answered = QTest::qWaitFor([&] { return !next->results.empty(); }, 5000);
    const std::string console = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);
    EXPECT_NE(console.find("no progress registration for \"find_edges\""), std::string::npos);
    EXPECT_NE(console.find("no result registration for \"find_edges\""), std::string::npos);
}

TEST_F(WorkerManagerTest, DestroyingTheManagerStopsTheWorkerAndSilencesItsAnswers) {
    auto inbox = std::make_shared<Inbox>();
    // The counter is shared by the whole program, and other cases nap too.
    FakeRoot::naps = 0;
    // At 20 ms each the naps need at least a second, far longer than queueing them, so most are
    // still waiting when the manager goes.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(send("nap", inbox));
    // The event loop has not run since the first send, so even a nap finished by now has its
    // answer undelivered. Destroying the manager must keep such answers from the callbacks.
    manager.reset();
    // The command in hand is finished; the ones still queued are not run.
    EXPECT_LT(FakeRoot::naps.load(), 50);
    // Whatever the worker posted came before this, so once it has run every
    // answer that could have arrived would have.
    bool drained = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { drained = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, 5000));
    EXPECT_TRUE(inbox->results.empty());
}

// The app's own root, through the channel both ways: the pixels go out as a
// byte buffer, the reports and the answer come back to one sender.
TEST_F(WorkerManagerTest, TheDefaultRootFindsNoPageOnAnEmptyDeskReportingEveryStep) {
    WorkerManager app;
    app.start();
    auto inbox = std::make_shared<Inbox>();
    // fromBitmap gives [bytes, width, height], which is already the argument list the operation
    // expects.
    ASSERT_TRUE(app.command(
        "find_edges", [inbox](double v) { inbox->progress.push_back(v); },
        [inbox](const json& values) { inbox->results.push_back(values); },
        PixelBuffer::fromBitmap(syntheticPhoto(88, 66, {}))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inbox->results.empty(); }, 10000));
    EXPECT_EQ(inbox->progress, (std::vector<double>{10, 15, 20, 30, 50, 90, 95}));
    // The answer holds one value, an empty corner list, hence the array within an array.
    EXPECT_EQ(inbox->results, std::vector<json>{json::array({json::array()})});
}

TEST(WorkerChannelTest, CarriesCopiesInOrderBothWaysAndClosesForGood) {
    std::vector<json> received;
    WorkerChannel channel([&](json message) { received.push_back(std::move(message)); });

    json first = json::array({"first", json::binary({1, 2, 3})});
    ASSERT_TRUE(channel.sendToWorker(first));
    // Changes the sender's copy after sending; the worker must still see 1 as the first byte.
    first[1].get_binary()[0] = 9;
    ASSERT_TRUE(channel.sendToWorker(json::array({"second"})));

    std::vector<json> taken;
    std::thread worker([&] {
        while (auto message = channel.receive()) {
            taken.push_back(*message);
            if (taken.size() == 2) break;
        }
        // Each message carries its own index, so a lost, doubled or swapped one shows up in the
        // comparison below.
        for (int i = 0; i < 200; ++i)
            channel.sendToInterface(json::array({i}));
        // This call returns empty only because the channel gets closed, which the test does once
        // all 200 messages have arrived.
        EXPECT_FALSE(channel.receive().has_value());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 200; }, 5000));
    channel.close();
    worker.join();

    // taken is written by the worker thread, so it is read only after join().
    EXPECT_EQ(taken[0], json::array({"first", json::binary({1, 2, 3})}));
    EXPECT_EQ(taken[1], json::array({"second"}));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(received[i], json::array({i}));
    EXPECT_FALSE(channel.sendToWorker(json::array({"late"})));
}

}  // namespace
