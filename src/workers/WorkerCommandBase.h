#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

class WorkerChannel;

// The worker end: a root class registers its operations by command name; each
// command that arrives runs the operation of its name, whose progress reports
// and single answer go back as messages. Lives and runs on the worker thread.
class WorkerCommandBase {
  public:
    using Progress = std::function<void(double)>;
    // Takes the command's arguments, returns the result values (a JSON array).
    using Operation =
        std::function<nlohmann::json(const nlohmann::json& arguments, const Progress& progress)>;
    using Send = std::function<void(nlohmann::json message)>;

    WorkerCommandBase() = default;
    virtual ~WorkerCommandBase() = default;
    WorkerCommandBase(const WorkerCommandBase&) = delete;
    WorkerCommandBase& operator=(const WorkerCommandBase&) = delete;

    // minArguments to maxArguments arguments are accepted. failureValues is the
    // answer when the operation fails, so that its sender is never left waiting.
    void addOperation(const std::string& name, std::size_t minArguments, std::size_t maxArguments,
                      nlohmann::json failureValues, Operation operation);

    // Carries out one WorkerCommand: its progress reports, then exactly one
    // answer, go to send. A wrong count of arguments is refused with a console
    // notice and answered with the operation's failure values; a name that no
    // operation has, with a notice and no values.
    void dispatch(const nlohmann::json& command, const Send& send) const;

    // Runs the commands the channel brings, one at a time, until it closes.
    void serve(WorkerChannel& channel) const;

  private:
    struct Entry {
        std::size_t minArguments;
        std::size_t maxArguments;
        nlohmann::json failureValues;
        Operation run;
    };
    std::map<std::string, Entry, std::less<>> operations_;
};
