/*
 * Checks the asynchronous file writer against real files, a named pipe and a full device. The
 * writer posts its notices to an Inbox, which each case drains on its own thread, so the recorded
 * notices need no lock. Waits for notices end after five seconds, so a missing one fails the case
 * instead of hanging it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "file/AsyncFileWriter.h"
#include "support/TestSupport.h"

namespace {

// Stands in for the owner's event loop: notices wait here until the test runs them.
class Inbox {
  public:
    void post(AsyncFileWriter::Task task) {
        // The lock lets the writer post from another thread while the test counts or takes
        // notices.
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        arrived_.notify_all();
    }
    // Runs notices until `done` holds, for at most five seconds.
    template <class Done>
    bool runUntil(Done done) {
        // One deadline for the whole run, not a fresh five seconds for each notice.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Tested before each wait, so a condition that already holds takes no notice, and those
        // left over stay for waiting() to count.
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!arrived_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // Released before the task runs, since a task that came back to the inbox would lock
            // the same mutex twice.
            lock.unlock();
            task();
        }
        return true;
    }
    std::size_t waiting() {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<AsyncFileWriter::Task> tasks_;
};

struct Notices {
    std::vector<uint64_t> pending;
    std::vector<std::string> errors;
};

class AsyncFileWriterTest : public ::testing::Test {
  protected:
    // The callbacks capture the fixture. Each case holds its writer in a local, which is gone
    // before the fixture's inbox and notices are.
    std::unique_ptr<AsyncFileWriter> writerTo(const std::filesystem::path& path) {
        return std::make_unique<AsyncFileWriter>(
            path, [this](AsyncFileWriter::Task task) { inbox.post(std::move(task)); },
            [this](uint64_t pending) { notices.pending.push_back(pending); },
            [this](const std::string& error) { notices.errors.push_back(error); });
    }

    TempDir dir;
    Inbox inbox;
    Notices notices;
};

TEST_F(AsyncFileWriterTest, CreatesAtOnceAppendsInOrderAndCountsDownWhatIsPending) {
    const auto path = dir / "sub" / "eng.traineddata_temp";
    auto writer = writerTo(path);
    // Checked before the first write: construction alone must make the missing "sub" folder and
    // the file.
    EXPECT_TRUE(std::filesystem::exists(path));

    std::string expected;
    for (int i = 0; i < 50; ++i) {
        // Lengths run from 1000 to 1049 and the letters cycle, so a lost, repeated or swapped
        // piece changes the joined text.
        std::string piece(1000 + i, char('a' + i % 26));
        expected += piece;
        writer->write(std::vector<uint8_t>(piece.begin(), piece.end()));
    }
    ASSERT_TRUE(inbox.runUntil([&] { return notices.pending.size() == 50; }));
    EXPECT_EQ(writer->pending(), 0u);
    EXPECT_EQ(notices.pending.back(), 0u);
    writer->close();
    EXPECT_EQ(readText(path), expected);
    EXPECT_TRUE(notices.errors.empty());
}

// A download completes on a notice of zero pending bytes; a notice of an
// earlier write must not claim zero once more bytes wait behind it.
TEST_F(AsyncFileWriterTest, NoticeCountsBytesGivenAfterItsWrite) {
    // A pipe not yet drained holds the second write back.
    const auto path = dir / "pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open with no writer there yet, and the writer's own open then
    // finds a reader instead of blocking.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto writer = writerTo(path);
    writer->write({1, 2, 3});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The first notice is awaited but not run, so that it is still queued when more bytes are
    // given.
    while (inbox.waiting() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(inbox.waiting(), 1u);
    // One MiB is far more than a Linux pipe holds by default (64 KiB), so this write cannot end
    // before the pipe is read.
    writer->write(std::vector<uint8_t>(1 << 20, 7));
    ASSERT_TRUE(inbox.runUntil([&] { return notices.pending.size() == 1; }));
    // The notice of the 3-byte write must already count the 1048576 bytes given after it; a figure
    // fixed when that write ended would be 0.
    EXPECT_EQ(notices.pending[0], 1u << 20);
    // Drained, so the held write ends and the writer can close.
    std::vector<uint8_t> buffer(1 << 16);
    std::size_t drained = 0;
    while (drained < 3 + (1u << 20) && std::chrono::steady_clock::now() < deadline) {
        const ssize_t got = ::read(reader, buffer.data(), buffer.size());
        // An empty pipe gives -1 rather than blocking, and the loop tries again until the
        // deadline.
        if (got > 0) drained += std::size_t(got);
    }
    writer->close();
    ::close(reader);
    EXPECT_EQ(drained, 3 + (1u << 20));
}

// Asked at once, before any write is performed: the file is whole when the
// notice comes, and nothing follows it.
TEST_F(AsyncFileWriterTest, FinishComesAfterEveryByteIsWritten) {
    const auto path = dir / "eng.traineddata_temp";
    auto writer = writerTo(path);
    const std::string piece(100000, 'x');
    for (int i = 0; i < 20; ++i)
        writer->write(std::vector<uint8_t>(piece.begin(), piece.end()));
    std::vector<std::string> finished;
    std::string onDisk;
    // Reads the file inside the callback, to see what is on disk at the moment of the notice and
    // not some time later.
    writer->finish([&](const std::string& error) {
        finished.push_back(error);
        onDisk = readText(path);
    });
    writer->write({1, 2, 3});
    ASSERT_TRUE(inbox.runUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<std::string>{""});
    EXPECT_EQ(onDisk.size(), 20 * piece.size()) << "a write given after finish is dropped";
    // One notice for each of the 20 writes before finish; the 3 bytes given after it bring none.
    EXPECT_EQ(notices.pending.size(), 20u);
    EXPECT_EQ(inbox.waiting(), 0u);
}

TEST_F(AsyncFileWriterTest, TruncatesAnExistingFile) {
    std::ofstream(dir / "f") << "old content";
    auto writer = writerTo(dir / "f");
    EXPECT_EQ(readText(dir / "f"), "");
}

TEST_F(AsyncFileWriterTest, FailedWriteIsReportedOnce) {
    // On Linux this device opens normally but fails each write as if the disk were full.
    auto writer = writerTo("/dev/full");
    writer->write({1, 2, 3});
    writer->write({4, 5, 6});
    ASSERT_TRUE(inbox.runUntil([&] { return !notices.errors.empty(); }));
    writer->close();
    EXPECT_EQ(inbox.waiting(), 0u);
    EXPECT_EQ(notices.errors.size(), 1u);
    EXPECT_TRUE(notices.pending.empty());
}

TEST_F(AsyncFileWriterTest, CannotOpenThrowsAtOnce) {
    std::ofstream(dir / "file") << "x";
    // A plain file stands where a folder is needed, so the failure comes out of the constructor,
    // before there is a writer to send a notice.
    EXPECT_THROW(writerTo(dir / "file" / "below"), std::system_error);
}

}  // namespace
