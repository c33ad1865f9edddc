/*
 * Runs named operations for an interface that sends them as JSON arrays, the name first and the
 * arguments after it. Once addOperation() has filled the table, serve() takes commands from the
 * channel one at a time and hands each to dispatch(), which checks it, runs the operation and
 * sends back progress and a result. Operations have to be registered before their commands arrive,
 * since an unknown name is answered with an empty list of values.
 */
#include "workers/WorkerCommandBase.h"

#include <exception>
#include <iostream>

#include "file/Trace.h"
#include "platform/WorkerChannel.h"
#include "workers/WorkerMessages.h"

void WorkerCommandBase::addOperation(const std::string& name, std::size_t minArguments,
                                     std::size_t maxArguments, nlohmann::json failureValues,
                                     Operation operation) {
    // A second registration under the same name replaces the first. Both argument limits are
    // inclusive.
    operations_[name] = {minArguments, maxArguments, std::move(failureValues),
                         std::move(operation)};
}

void WorkerCommandBase::dispatch(const nlohmann::json& command, const Send& send) const {
    // Without a name there is nobody to answer: the manager always sends one.
    if (!command.is_array() || command.empty() || !command[0].is_string()) {
        std::cerr << "Worker: a command must start with its name: " << Trace::text(command)
                  << std::endl;
        return;
    }
    // Every named command is answered exactly once, refused ones included,
    // since the manager pairs answers with its registrations by order.
    const std::string name = command[0].get<std::string>();
    auto found = operations_.find(name);
    if (found == operations_.end()) {
        std::cerr << "Worker: no operation " << Trace::text(name) << std::endl;
        send(WorkerResult::make(name, nlohmann::json::array()));
        return;
    }
    const Entry& entry = found->second;
    // Leaves out the name: ["a", 1, 2] gives [1, 2], and a name alone gives an empty array,
    // accepted when minArguments is 0.
    const nlohmann::json arguments(command.begin() + 1, command.end());
    if (arguments.size() < entry.minArguments || arguments.size() > entry.maxArguments) {
        std::cerr << "Worker: \"" << name << "\" takes " << entry.minArguments;
        if (entry.maxArguments != entry.minArguments) std::cerr << " to " << entry.maxArguments;
        std::cerr << " arguments, not " << arguments.size() << std::endl;
        send(WorkerResult::make(name, entry.failureValues));
        return;
    }

    // Holds `name` and `send` by reference, so an operation may call it only while it runs and
    // must not keep it for later.
    const Progress progress = [&](double value) { send(WorkerProgress::make(name, value)); };
    nlohmann::json values;
    try {
        values = entry.run(arguments, progress);
    } catch (const std::exception& failure) {
        Trace::out(nlohmann::json{{"worker", name}, {"failed", failure.what()}});
        values = entry.failureValues;
    } catch (...) {
        Trace::out(nlohmann::json{{"worker", name}, {"failed", "unknown failure"}});
        values = entry.failureValues;
    }
    // Outside the try, so that a failure to send is not taken for a failure of the operation; it
    // goes up to serve() instead.
    send(WorkerResult::make(name, values));
}

void WorkerCommandBase::serve(WorkerChannel& channel) const {
    const Send send = [&channel](nlohmann::json message) {
        channel.sendToInterface(std::move(message));
    };
    // No message, whatever it holds, ends the loop: later commands still wait.
    while (auto command = channel.receive()) {
        try {
            // dispatch() already turns a failed operation into an answer, so what is caught here
            // comes from other steps, such as building or sending a message.
            dispatch(*command, send);
        } catch (const std::exception& failure) {
            std::cerr << "Worker: command dropped: " << failure.what() << std::endl;
        } catch (...) {
            std::cerr << "Worker: command dropped" << std::endl;
        }
    }
}
