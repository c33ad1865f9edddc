/*
 * Links callbacks on the interface thread to a worker thread by command name alone. command()
 * registers the callbacks and then sends; the thread runs the root's serve loop on the channel,
 * and what it sends comes back through deliver(), which parts progress from answers. Messages
 * carry no identifier, so the pairing rests on the lists keeping the order of sending. The lists
 * have no lock because one thread uses them; the state is atomic because the worker sets it at its
 * end.
 */
#include "workers/WorkerManager.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "file/Trace.h"
#include "platform/WorkerChannel.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerMessages.h"

namespace {

// The lists grow at the back, so the first match is the oldest: of two waiting commands with the
// same name, the first sent gets the first answer.
template <class List>
auto firstNamed(List& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.name == name; });
}

// A callback's failure belongs to its sender; it must not escape into the event loop.
template <class Call>
void runCallback(const std::string& name, Call call) {
    try {
        call();
    } catch (const std::exception& failure) {
        Trace::out(nlohmann::json{{"worker callback", name}, {"failed", failure.what()}});
    }
}

}  // namespace

WorkerManager::WorkerManager() : WorkerManager(rootClass<WorkerFullOps>()) {}

WorkerManager::WorkerManager(RootClass root)
    : root_(std::move(root)),
      channel_(
          std::make_unique<WorkerChannel>([this](nlohmann::json message) { deliver(message); })) {}

WorkerManager::~WorkerManager() {
    // Closing ends the serve loop, without which join would wait on a worker still waiting for
    // commands. The channel is freed last, since the thread holds a plain pointer to it.
    channel_->close();
    if (worker_.joinable()) worker_.join();
    channel_.reset();
}

void WorkerManager::start() {
    if (state_ != WorkerState::NotStarted) return;
    // Running from now on: the channel holds what is sent until the worker takes it.
    state_ = WorkerState::Running;
    // The thread has its own copy of the root class but only pointers to the channel and the
    // state, which stay valid because the destructor joins first.
    worker_ = std::thread([root = root_, channel = channel_.get(), state = &state_] {
        try {
            // The root is built inside the try, so a throwing constructor ends the worker just as
            // a failure in serve does. A null root skips serving.
            if (auto object = root()) object->serve(*channel);
        } catch (const std::exception& failure) {
            Trace::out(nlohmann::json{{"worker", "stopped"}, {"failed", failure.what()}});
        }
        // Closed before the state changes, so a command that still reads Running is left to
        // sendToWorker to refuse.
        channel->close();
        *state = WorkerState::Terminated;
    });
}

bool WorkerManager::command(const std::string& name, ProgressCallback onProgress,
                            ResultCallback onResult, const nlohmann::json& arguments) {
    if (!arguments.is_array()) {
        throw std::invalid_argument("worker command \"" + name +
                                    "\" needs its arguments as a list, not " +
                                    Trace::text(arguments));
    }
    if (state_ != WorkerState::Running) {
        std::cerr << "Worker manager: the worker is not running; \"" << name << "\" not sent"
                  << std::endl;
        return false;
    }
    // Noted before the moves below, after which the callbacks no longer tell whether they were
    // set.
    const bool withProgress = bool(onProgress);
    const bool withResult = bool(onResult);
    if (withProgress) progress_.push_back({name, std::move(onProgress)});
    if (withResult) results_.push_back({name, std::move(onResult)});
    if (channel_->sendToWorker(WorkerCommand::make(name, arguments))) return true;

    // The worker stopped in between: registrations without a command would
    // take the answers of later commands of that name.
    if (withProgress) progress_.pop_back();
    // Takes back the entry pushed above, which is still the last one.
    if (withResult) results_.pop_back();
    std::cerr << "Worker manager: the worker has stopped; \"" << name << "\" not sent" << std::endl;
    return false;
}

void WorkerManager::deliver(const nlohmann::json& message) {
    if (!message.is_array() || message.empty() || !message[0].is_string()) {
        std::cerr << "Worker manager: message without a name dropped: " << Trace::text(message)
                  << std::endl;
    } else if (WorkerProgress::is(message)) {
        deliverProgress(message);
    } else {
        deliverResult(message);
    }
}

void WorkerManager::deliverProgress(const nlohmann::json& message) {
    if (message.size() != 3 || !message[1].is_string() || !message[2].is_number()) {
        std::cerr << "Worker manager: malformed progress dropped: " << Trace::text(message)
                  << std::endl;
        return;
    }
    const std::string name = message[1].get<std::string>();
    // Looked up but not erased, since more reports may follow until the answer comes.
    auto found = firstNamed(progress_, name);
    if (found == progress_.end()) {
        std::cerr << "Worker manager: no progress registration for \"" << name
                  << "\"; report dropped" << std::endl;
        return;
    }
    // A copy, since the callback may send a command and so grow the list.
    ProgressCallback callback = found->callback;
    runCallback(name, [&] { callback(message[2].get<double>()); });
}

void WorkerManager::deliverResult(const nlohmann::json& message) {
    const std::string name = message[0].get<std::string>();
    auto found = firstNamed(results_, name);
    if (found == results_.end()) {
        std::cerr << "Worker manager: no result registration for \"" << name << "\"; answer dropped"
                  << std::endl;
        return;
    }
    // Moved out and erased before the call, so a callback that sends the same command again adds a
    // new entry and cannot disturb the one being served.
    ResultCallback callback = std::move(found->callback);
    results_.erase(found);
    if (auto progress = firstNamed(progress_, name); progress != progress_.end()) {
        progress_.erase(progress);
    }
    // Everything after the name; the message ["save_file"] hands over an empty list.
    const nlohmann::json values(message.begin() + 1, message.end());
    runCallback(name, [&] { callback(values); });
}
