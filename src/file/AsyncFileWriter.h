#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Appends byte buffers to a file on a thread of its own, in the order given.
// After each performed write it reports the bytes still pending; notices are
// handed to `post`, which carries them to the owner's thread (its event loop),
// so the owner sees them one at a time, in order. A notice reads the count
// when it is delivered, so a zero always means that every byte given so far
// is written, even when more was given after the write it follows.
// The owner's thread never waits on the disk: the last flush and the close
// happen on the writing thread too.
class AsyncFileWriter {
  public:
    using Task = std::function<void()>;

    // Creates the file, with any missing folders, or truncates it, at once.
    // Throws std::system_error when it cannot. After a failed write, onError
    // is posted once and the writes still queued are dropped.
    AsyncFileWriter(const std::filesystem::path& path, std::function<void(Task)> post,
                    std::function<void(uint64_t pending)> onWritten,
                    std::function<void(const std::string& error)> onError);
    // Same as close().
    ~AsyncFileWriter();
    AsyncFileWriter(const AsyncFileWriter&) = delete;
    AsyncFileWriter& operator=(const AsyncFileWriter&) = delete;

    void write(std::vector<uint8_t> bytes);
    // Bytes queued and not yet written.
    uint64_t pending() const { return state_->pending.load(); }
    // Drops what is still queued and returns at once; no notice is posted
    // afterwards. The write under way ends on its own, then the file closes.
    void close();
    // Once every byte given is written: brings the file to the disk and
    // closes it, so that it can be renamed into place, then posts onFinished
    // with the error text, or empty. Nothing may be written afterwards.
    void finish(std::function<void(const std::string& error)> onFinished);

  private:
    // What the writing thread shares with the writer; the thread may outlive
    // the writer by the write under way.
    struct State {
        int fd = -1;
        std::function<void(Task)> post;
        std::function<void(uint64_t)> onWritten;
        std::function<void(const std::string&)> onError;
        std::function<void(const std::string&)> onFinished;
        std::atomic<uint64_t> pending{0};
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::vector<uint8_t>> queue;
        bool finishing = false;
        bool closing = false;
    };
    static void run(const std::shared_ptr<State>& state);
    // Posts a notice unless the owner has closed; under the state's lock.
    static void postUnlessClosed(State& state, Task task);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
