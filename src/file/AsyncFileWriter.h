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
#include <thread>
#include <vector>

// Appends byte buffers to a file on a thread of its own, in the order given.
// After each performed write it reports the bytes still pending; notices are
// handed to `post`, which carries them to the owner's thread (its event loop),
// so the owner sees them one at a time, in order. A notice reads the count
// when it is delivered, so a zero always means that every byte given so far
// is written, even when more was given after the write it follows.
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
    uint64_t pending() const { return pending_->load(); }
    // Waits for the write under way, drops the rest and closes the file; no
    // notice is posted afterwards.
    void close();
    // Once every byte is written: brings the file to the disk and closes it,
    // so that it can be renamed into place. The error text, or empty.
    std::string closeOnDisk();

  private:
    // Ends the writing thread after the write under way; the file stays open.
    void stop();
    void run();

    int fd_ = -1;
    std::function<void(Task)> post_;
    std::function<void(uint64_t)> onWritten_;
    std::function<void(const std::string&)> onError_;
    // Shared with the posted notices, which may run after the writer is gone.
    std::shared_ptr<std::atomic<uint64_t>> pending_ = std::make_shared<std::atomic<uint64_t>>(0);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<uint8_t>> queue_;
    bool closing_ = false;
    std::thread thread_;
};
