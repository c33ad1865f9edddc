#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "workers/WorkerCommandBase.h"

class WorkerChannel;

enum class WorkerState { NotStarted, Running, Terminated };

// The interface end of the background worker: starts its one thread, tells its
// state, sends commands and hands every progress report and answer to the
// callbacks registered under the command's name. Used on the interface thread
// only, which must run a Qt event loop for the callbacks to arrive.
class WorkerManager {
  public:
    using RootClass = std::function<std::unique_ptr<WorkerCommandBase>()>;
    using ProgressCallback = std::function<void(double value)>;
    using ResultCallback = std::function<void(const nlohmann::json& values)>;

    template <class Root>
    static RootClass rootClass() {
        return [] { return std::make_unique<Root>(); };
    }

    // The worker's root is WorkerFullOps unless another root class is given;
    // it is built on the worker thread when the worker starts.
    WorkerManager();
    explicit WorkerManager(RootClass root);
    // Stops the worker after the command it is carrying out; the commands still
    // waiting and the answers not yet handed out are dropped.
    ~WorkerManager();
    WorkerManager(const WorkerManager&) = delete;
    WorkerManager& operator=(const WorkerManager&) = delete;

    // Starts the worker; later calls do nothing.
    void start();
    WorkerState state() const { return state_.load(); }

    // Registers the progress and then the result callback under name (an empty
    // one is not registered) and sends the command with its arguments (a JSON
    // array). When the worker is not running nothing is registered or sent,
    // the console is told, and the answer is false.
    bool command(const std::string& name, ProgressCallback onProgress, ResultCallback onResult,
                 const nlohmann::json& arguments = nlohmann::json::array());

  private:
    template <class Callback>
    struct Registration {
        std::string name;
        Callback callback;
    };

    void deliver(const nlohmann::json& message);
    void deliverProgress(const nlohmann::json& message);
    void deliverResult(const nlohmann::json& message);

    RootClass root_;
    std::atomic<WorkerState> state_{WorkerState::NotStarted};
    std::unique_ptr<WorkerChannel> channel_;
    std::thread worker_;
    std::vector<Registration<ProgressCallback>> progress_;
    std::vector<Registration<ResultCallback>> results_;
};
