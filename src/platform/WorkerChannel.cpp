#include "platform/WorkerChannel.h"

#include <QMetaObject>
#include <QObject>

WorkerChannel::WorkerChannel(std::function<void(Message)> onMessage)
    : onMessage_(std::move(onMessage)), inbox_(std::make_unique<QObject>()) {}

// Deleting the inbox discards the deliveries still posted to it, so nothing
// reaches a channel that has gone.
WorkerChannel::~WorkerChannel() {
    close();
}

bool WorkerChannel::sendToWorker(Message message) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        toWorker_.push_back(std::move(message));
    }
    ready_.notify_one();
    return true;
}

std::optional<WorkerChannel::Message> WorkerChannel::receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !toWorker_.empty(); });
    if (closed_) return std::nullopt;
    Message next = std::move(toWorker_.front());
    toWorker_.pop_front();
    return next;
}

void WorkerChannel::sendToInterface(Message message) {
    // Posted events to one receiver are handled in the order they were posted.
    QMetaObject::invokeMethod(
        inbox_.get(),
        [this, message = std::move(message)]() mutable { onMessage_(std::move(message)); },
        Qt::QueuedConnection);
}

void WorkerChannel::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        toWorker_.clear();
    }
    ready_.notify_all();
}
