#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <atomic>
#include <csignal>
#include <fstream>
#include <memory>
#include <thread>

#include "file/Manager.h"
#include "support/HttpTestServer.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Route = HttpTestServer::Route;
using Framing = HttpTestServer::Framing;
using namespace std::chrono_literals;

namespace {

// A failed download with the default handler goes to the debug log.
const fs::path& LOG = logToTempFolder();

// Spins the event loop until the condition holds, for at most ten seconds.
template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit = 10s) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A download's object deletes itself once it is over, and no notice of it
// can come after that.
bool downloadsGone() {
    return spinUntil([] {
        return QCoreApplication::instance()->findChild<QObject*>("orlavine-download") == nullptr;
    });
}

struct Outcome {
    int completions = 0;
    std::vector<std::string> errors;
    std::vector<uint32_t> progress;
    bool over() const { return completions > 0 || !errors.empty(); }
};

std::shared_ptr<Outcome> download(const std::string& url, const fs::path& target) {
    auto outcome = std::make_shared<Outcome>();
    Manager::download_file(
        url, target.string(), [outcome] { ++outcome->completions; }, true,
        [outcome](const std::string& error) { outcome->errors.push_back(error); },
        [outcome](uint32_t total) { outcome->progress.push_back(total); });
    return outcome;
}

// Waits for the end, and for the download to be gone, so that a second
// notice would have shown.
void finish(const Outcome& outcome) {
    ASSERT_TRUE(spinUntil([&] { return outcome.over(); })) << "the download never ended";
    ASSERT_TRUE(downloadsGone());
}

class Download : public ::testing::Test {
  protected:
    fs::path target() const { return dir / "tessdata" / "eng.traineddata_temp"; }

    TempDir dir;
    HttpTestServer server;
};

struct BodyCase {
    const char* name;
    std::string body;
    Framing framing;
    std::size_t chunkSize;
};

void PrintTo(const BodyCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadBody : public Download, public ::testing::WithParamInterface<BodyCase> {};

INSTANTIATE_TEST_SUITE_P(
    Bodies, DownloadBody,
    ::testing::Values(BodyCase{"Ordinary", "hello, world", Framing::ContentLength, 0},
                      BodyCase{"SeveralMegabytesInSmallChunks", variedBytes(4 << 20),
                               Framing::ContentLength, 16 << 10},
                      BodyCase{"WithoutLength", variedBytes(100000), Framing::CloseDelimited, 4096},
                      BodyCase{"ChunkedTransfer", variedBytes(300000), Framing::Chunked, 8192}),
    PrintedName());

TEST_P(DownloadBody, ArrivesWholeWithRunningTotalsAndOneCompletion) {
    const BodyCase& c = GetParam();
    server.route("/eng.traineddata",
                 Route(c.body).withFraming(c.framing).inChunks(c.chunkSize, 1ms));
    // an earlier, longer file is replaced
    fs::create_directories(target().parent_path());
    std::ofstream(target()) << std::string(5000000, 'x');

    auto outcome = download(server.url("/eng.traineddata"), target());
    finish(*outcome);

    EXPECT_EQ(outcome->completions, 1);
    EXPECT_TRUE(outcome->errors.empty()) << outcome->errors.front();
    EXPECT_TRUE(readText(target()) == c.body)
        << "file of " << fs::file_size(target()) << " bytes instead of " << c.body.size();
    ASSERT_FALSE(outcome->progress.empty());
    EXPECT_TRUE(std::is_sorted(outcome->progress.begin(), outcome->progress.end()));
    EXPECT_EQ(std::adjacent_find(outcome->progress.begin(), outcome->progress.end()),
              outcome->progress.end())
        << "a notice without new bytes";
    EXPECT_EQ(outcome->progress.back(), c.body.size());
    if (c.chunkSize != 0 && c.body.size() > 20 * c.chunkSize) {
        EXPECT_GT(outcome->progress.size(), 1u) << "the body came in pieces";
    }
}

TEST_F(Download, FollowsRedirects) {
    server.route("/files/eng.traineddata", Route("language data"));
    server.redirect("/eng.traineddata", "/files/eng.traineddata");
    auto outcome = download(server.url("/eng.traineddata"), target());
    finish(*outcome);
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_EQ(readText(target()), "language data");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/eng.traineddata");
    EXPECT_EQ(requests[1].target, "/files/eng.traineddata");
}

TEST_F(Download, AnswerThatIsNotASuccessIsAnError) {
    server.route("/broken", Route("server trouble", 500));
    for (const char* path : {"/missing", "/broken"}) {
        auto outcome = download(server.url(path), target());
        finish(*outcome);
        EXPECT_EQ(outcome->completions, 0) << path;
        EXPECT_EQ(outcome->errors.size(), 1u) << path;
        EXPECT_TRUE(outcome->progress.empty()) << path;
        // the target was made at the start; the error page never reaches it
        EXPECT_EQ(readText(target()), "") << path;
    }
}

struct FailedBodyCase {
    const char* name;
    Route route;
    const char* error;
};

void PrintTo(const FailedBodyCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadFailedBody : public Download, public ::testing::WithParamInterface<FailedBodyCase> {
  protected:
    void SetUp() override { Manager::download_inactivity_limit = 300ms; }
    void TearDown() override { Manager::download_inactivity_limit = 30s; }
};

// Each ends in one error and no completion, so the caller can go on.
TEST_P(DownloadFailedBody, IsAnErrorAndNeverCompletes) {
    server.route("/eng.traineddata", GetParam().route);
    auto outcome = download(server.url("/eng.traineddata"), target());
    finish(*outcome);
    EXPECT_EQ(outcome->completions, 0);
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_NE(outcome->errors[0].find(GetParam().error), std::string::npos) << outcome->errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, DownloadFailedBody,
    ::testing::Values(
        FailedBodyCase{"Empty", Route(""), "empty body"},
        FailedBodyCase{"EmptyWithoutLength", Route("").withFraming(Framing::CloseDelimited),
                       "empty body"},
        // The first piece comes, then nothing while the connection stays open.
        FailedBodyCase{"StalledAfterAPiece", Route(variedBytes(20000)).inChunks(1000, 1h),
                       "under 1024 bytes received in 300 ms"},
        FailedBodyCase{"StalledInAChunkedBody",
                       Route(variedBytes(2000)).withFraming(Framing::Chunked).inChunks(1000, 1h),
                       "under 1024 bytes received"},
        // Half the file, then a byte now and then: never silent, never done.
        FailedBodyCase{"TricklingAfterHalfTheFile",
                       Route(variedBytes(20000)).startingWith(10000).inChunks(1, 100ms),
                       "under 1024 bytes received in 300 ms"}),
    PrintedName());

TEST_F(Download, ConnectionClosedHalfWayIsAnError) {
    server.route("/eng.traineddata",
                 Route(variedBytes(200000)).inChunks(10000, 1ms).closingAfter(50000));
    auto outcome = download(server.url("/eng.traineddata"), target());
    finish(*outcome);
    EXPECT_EQ(outcome->completions, 0);
    EXPECT_EQ(outcome->errors.size(), 1u);
    EXPECT_LE(fs::file_size(target()), 50000u);
}

TEST_F(Download, ABodyPastFourGibibytesIsJudgedComplete) {
    // Made as it is sent and thrown away as it arrives: only the count matters.
    const uint64_t size = (uint64_t(1) << 32) + 1000;
    server.route("/eng.traineddata", Route(variedBytes(1 << 20)).repeatedTo(size));
    auto outcome = download(server.url("/eng.traineddata"), "/dev/null");
    ASSERT_TRUE(spinUntil([&] { return outcome->over(); }, 300s)) << "the download never ended";
    ASSERT_TRUE(downloadsGone());
    EXPECT_TRUE(outcome->errors.empty()) << outcome->errors.front();
    EXPECT_EQ(outcome->completions, 1);
}

// A pipe that the test empties at its own pace stands for a disk that is
// slower than the network.
class DownloadToPipe : public Download {
  protected:
    void SetUp() override {
        // A writer left without a reader gets an error, not the signal.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(::mkfifo(pipe().c_str(), 0600), 0);
        reader = ::open(pipe().c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    void TearDown() override {
        if (reader >= 0) ::close(reader);
    }
    fs::path pipe() const { return dir / "eng.traineddata_temp"; }
    // Takes at most `most` bytes; false once the writer has closed its end.
    bool drain(std::size_t most) {
        std::vector<char> buffer(most);
        const ssize_t got = ::read(reader, buffer.data(), buffer.size());
        if (got > 0) drained += uint64_t(got);
        return got != 0;
    }

    int reader = -1;
    std::atomic<uint64_t> drained{0};
};

TEST_F(DownloadToPipe, TheWritersBacklogStaysBoundedWhateverTheBodySize) {
    const uint64_t size = 32 << 20;
    server.route("/eng.traineddata", Route(variedBytes(1 << 20)).repeatedTo(size));
    // Bytes received and not yet taken by the disk: the backlog, what the
    // pipe holds, and what one notice brings.
    uint64_t mostAhead = 0;
    Outcome outcome;
    Manager::download_file(
        server.url("/eng.traineddata"), pipe().string(), [&] { ++outcome.completions; }, true,
        [&](const std::string& error) { outcome.errors.push_back(error); },
        [&](uint32_t total) { mostAhead = std::max(mostAhead, total - drained.load()); });
    // The disk takes 16 KiB a millisecond, far less than the loopback brings.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (drain(16 << 10) && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(downloadsGone());
    EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(drained, size);
    const uint64_t pipeSize = uint64_t(::fcntl(reader, F_GETPIPE_SZ));
    EXPECT_LE(mostAhead,
              Manager::download_backlog_limit + 2 * Manager::download_read_buffer + pipeSize);
}

// A write held up (a disk that no longer answers) must not hold the
// interface thread when the download fails meanwhile.
TEST_F(DownloadToPipe, AFailureWhileAWriteIsHeldUpLeavesTheInterfaceAnswering) {
    server.route("/eng.traineddata", Route(variedBytes(1 << 20)).closingAfter(512 << 10));
    std::atomic<bool> failed{false};
    std::atomic<bool> rescued{false};
    // Frees the held write if the failure has not come in ten seconds.
    std::thread rescuer([&] {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!failed && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        if (failed) return;
        rescued = true;
        while (!failed)
            drain(64 << 10);
    });
    Manager::download_file(server.url("/eng.traineddata"), pipe().string(), {}, true,
                           [&](const std::string&) { failed = true; });
    const bool ended = spinUntil([&] { return failed.load(); }, 20s);
    failed = true;
    rescuer.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(rescued) << "the interface thread waited for the disk";
    // The writer ends once its write is through.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (drain(64 << 10) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(downloadsGone());
}

TEST_F(Download, TargetThatCannotBeMadeIsAnErrorAndNoRequestIsSent) {
    std::ofstream(dir / "tessdata") << "a file where the folder should be";
    server.route("/eng.traineddata", Route("data"));
    auto outcome = download(server.url("/eng.traineddata"), target());
    finish(*outcome);
    EXPECT_EQ(outcome->completions, 0);
    EXPECT_EQ(outcome->errors.size(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Download, RelativeSavePathThrowsBeforeAnyRequest) {
    server.route("/eng.traineddata", Route("data"));
    EXPECT_THROW(Manager::download_file(server.url("/eng.traineddata"), "tessdata/eng"),
                 std::invalid_argument);
    ASSERT_TRUE(downloadsGone()) << "nothing is left that could send a request";
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Download, DefaultErrorHandlerWritesToTheDebugLog) {
    const LogSince log;
    bool completed = false;
    Manager::download_file(server.url("/missing"), target().string(), [&] { completed = true; });
    EXPECT_TRUE(spinUntil([&] { return !log.text().empty(); }));
    ASSERT_TRUE(downloadsGone());
    EXPECT_NE(log.text().find("Not Found"), std::string::npos) << log.text();
    EXPECT_FALSE(completed);
}

}  // namespace
