/*
 * Writes queued byte buffers to a file from a detached thread that shares a reference-counted
 * State with the writer object. The owner's calls change the queue and the flags under the mutex
 * and wake the thread, which takes one buffer at a time and writes it with the mutex released. The
 * thread ends by closing the descriptor, after a close, a completed finish or a failed write.
 */
#include "file/AsyncFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace {

std::string writeError(int error) {
    return "cannot write the file: " + std::generic_category().message(error);
}

// Brings the file to the disk and closes it; the error text, or empty. A file
// that cannot be synchronised (a pipe, a device) has nothing to bring.
std::string syncAndClose(int fd) {
    // The first failure is the one reported, and the descriptor is closed even when the flush
    // failed.
    std::string error;
    if (::fsync(fd) != 0 && errno != EINVAL) error = writeError(errno);
    if (::close(fd) != 0 && error.empty()) error = writeError(errno);
    return error;
}

}  // namespace

AsyncFileWriter::AsyncFileWriter(const std::filesystem::path& path, std::function<void(Task)> post,
                                 std::function<void(uint64_t)> onWritten,
                                 std::function<void(const std::string&)> onError) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Opened on the caller's thread, before the writing thread exists, so a failure can be thrown
    // from here.
    state_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (state_->fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    state_->post = std::move(post);
    state_->onWritten = std::move(onWritten);
    state_->onError = std::move(onError);
    // Detached: ending it must not wait for a write the disk holds up.
    std::thread([state = state_] { run(state); }).detach();
}

AsyncFileWriter::~AsyncFileWriter() {
    close();
}

void AsyncFileWriter::write(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing || state_->finishing) return;
        // Counted under the lock that guards the queue, so the thread cannot subtract a buffer's
        // size before it was added.
        state_->pending += bytes.size();
        state_->queue.push_back(std::move(bytes));
    }
    state_->wake.notify_one();
}

void AsyncFileWriter::close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        state_->queue.clear();
    }
    state_->wake.notify_one();
}

void AsyncFileWriter::finish(std::function<void(const std::string&)> onFinished) {
    {
        std::lock_guard lock(state_->mutex);
        // A second finish is ignored and its callback is never called.
        if (state_->closing || state_->finishing) return;
        state_->finishing = true;
        state_->onFinished = std::move(onFinished);
    }
    state_->wake.notify_one();
}

void AsyncFileWriter::postUnlessClosed(State& state, Task task) {
    // The task is posted with the mutex held, so `post` must queue it: run on the spot, a task
    // calling write() would lock the same mutex again.
    if (!state.closing) state.post(std::move(task));
}

void AsyncFileWriter::run(const std::shared_ptr<State>& state) {
    State& s = *state;
    for (;;) {
        std::vector<uint8_t> bytes;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return s.closing || s.finishing || !s.queue.empty(); });
            // Tested before the queue, so closing wins over a finish still waiting for its turn.
            if (s.closing) break;
            if (s.queue.empty()) {
                // Finishing, and every byte is written.
                lock.unlock();
                const std::string error = syncAndClose(s.fd);
                s.fd = -1;
                lock.lock();
                postUnlessClosed(s, [onFinished = s.onFinished, error] { onFinished(error); });
                return;
            }
            bytes = std::move(s.queue.front());
            s.queue.pop_front();
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            // The system may take only part: if 4096 of 10000 bytes go, the next call offers the
            // remaining 5904.
            const ssize_t written = ::write(s.fd, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                // A write that returns zero sets no errno, so it is reported as a full disk.
                const std::string error = writeError(written < 0 ? errno : ENOSPC);
                ::close(s.fd);
                s.fd = -1;
                std::lock_guard lock(s.mutex);
                s.queue.clear();
                postUnlessClosed(s, [onError = s.onError, error] { onError(error); });
                return;
            }
            done += std::size_t(written);
        }
        s.pending -= bytes.size();
        std::lock_guard lock(s.mutex);
        // Holding the state keeps the counter alive if the notice runs after the writer is gone.
        postUnlessClosed(
            s, [onWritten = s.onWritten, pending = state] { onWritten(pending->pending.load()); });
    }
    ::close(s.fd);
    s.fd = -1;
}
