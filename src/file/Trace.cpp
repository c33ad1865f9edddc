#include "file/Trace.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/Deployment.h"
#include "platform/Device.h"

namespace {

// One copy per execution context, set up at the first use in that context.
struct TraceState {
    bool OUT_TO_TXT;
    std::string trace_file;
    int32_t temps;

    TraceState() {
        const std::string maker = Device::manufacturer();
        OUT_TO_TXT = maker.find("Android") == std::string::npos &&
                     maker.find("iOS") == std::string::npos;
        if (OUT_TO_TXT) trace_file = Deployment::current().trace_file;
        temps = Device::millis();
    }
};

TraceState& state() {
    thread_local TraceState s;
    return s;
}

// Opens the log, making its folder on first need (the default lives in a data
// folder that a fresh desktop may not have yet).
std::ofstream openLog(const std::string& path, std::ios::openmode mode) {
    std::ofstream file(path, mode | std::ios::binary);
    if (!file) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        file.open(path, mode | std::ios::binary);
    }
    return file;
}

std::string plainText(const nlohmann::json& data) {
    return data.is_string() ? data.get<std::string>() : data.dump();
}

}  // namespace

void Trace::out(const nlohmann::json& data) {
    TraceState& s = state();
    if (!s.OUT_TO_TXT) {
        std::clog << plainText(data) << std::endl;
        return;
    }
    // A log that cannot be written is lost silently: logging never fails its caller.
    std::ofstream file = openLog(s.trace_file, std::ios::app);
    if (file) file << data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Trace::tick(const std::string& operation) {
    TraceState& s = state();
    int32_t elapsed = Device::millis() - s.temps;
    out("T\t" + (operation.empty() ? std::string("undefined") : operation) + "\t" +
        std::to_string(elapsed));
    s.temps = Device::millis();
}

void Trace::reset() {
    TraceState& s = state();
    if (!s.OUT_TO_TXT) return;
    openLog(s.trace_file, std::ios::trunc);
}
