#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

class QObject;

// The two one-way queues between the interface thread and the worker. Every
// message is a JSON array handed over by value, so the two sides never share
// a byte. Messages towards the worker wait in a queue that the worker drains
// in order; messages back are posted, one event each, to the thread that made
// the channel, so each one is handled from its event loop, in order, between
// other events.
class WorkerChannel {
  public:
    using Message = nlohmann::json;

    // Made on the interface thread, which runs its event loop; onMessage is
    // called there for each message the worker sends.
    explicit WorkerChannel(std::function<void(Message)> onMessage);
    ~WorkerChannel();
    WorkerChannel(const WorkerChannel&) = delete;
    WorkerChannel& operator=(const WorkerChannel&) = delete;

    // Interface end: false once the channel is closed.
    bool sendToWorker(Message message);

    // Worker end: waits for the next message; nothing once the channel is
    // closed (messages still waiting are dropped, since nobody will answer).
    std::optional<Message> receive();
    void sendToInterface(Message message);

    // Wakes the worker out of receive() for good. The worker thread must have
    // stopped before the channel is destroyed; what it posted and was not yet
    // handled is then dropped.
    void close();

  private:
    std::function<void(Message)> onMessage_;
    std::unique_ptr<QObject> inbox_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Message> toWorker_;
    bool closed_ = false;
};
