#include "file/AsyncFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

AsyncFileWriter::AsyncFileWriter(const std::filesystem::path& path, std::function<void(Task)> post,
                                 std::function<void(uint64_t)> onWritten,
                                 std::function<void(const std::string&)> onError)
    : post_(std::move(post)), onWritten_(std::move(onWritten)), onError_(std::move(onError)) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    thread_ = std::thread([this] { run(); });
}

AsyncFileWriter::~AsyncFileWriter() {
    close();
}

void AsyncFileWriter::write(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (closing_) return;
        *pending_ += bytes.size();
        queue_.push_back(std::move(bytes));
    }
    wake_.notify_one();
}

void AsyncFileWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void AsyncFileWriter::close() {
    stop();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string AsyncFileWriter::closeOnDisk() {
    stop();
    const int fd = fd_;
    fd_ = -1;
    if (fd < 0) return "cannot write the file: it is closed";
    std::string error;
    if (::fsync(fd) != 0)
        error = "cannot write the file: " + std::generic_category().message(errno);
    if (::close(fd) != 0 && error.empty())
        error = "cannot write the file: " + std::generic_category().message(errno);
    return error;
}

void AsyncFileWriter::run() {
    for (;;) {
        std::vector<uint8_t> bytes;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (closing_) return;
            bytes = std::move(queue_.front());
            queue_.pop_front();
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                const std::string error =
                    "cannot write the file: " +
                    std::generic_category().message(written < 0 ? errno : ENOSPC);
                std::lock_guard lock(mutex_);
                queue_.clear();
                if (!closing_) post_([onError = onError_, error] { onError(error); });
                return;
            }
            done += std::size_t(written);
        }
        *pending_ -= bytes.size();
        std::lock_guard lock(mutex_);
        if (closing_) return;
        post_([onWritten = onWritten_, pending = pending_] { onWritten(pending->load()); });
    }
}
