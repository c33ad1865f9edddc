#include "file/Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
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
        OUT_TO_TXT =
            maker.find("Android") == std::string::npos && maker.find("iOS") == std::string::npos;
        if (OUT_TO_TXT) trace_file = Deployment::current().trace_file;
        temps = Device::millis();
    }
};

TraceState& state() {
    thread_local TraceState s;
    return s;
}

// Opens the log, making its folder on first need (the default lives in a data
// folder that a fresh desktop may not have yet). Plain system calls: the
// detector logs a dozen entries per camera frame, each its own open and close.
int openLog(const std::string& path, int mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644);
    if (fd < 0) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644);
    }
    return fd;
}

std::string plainText(const nlohmann::json& data) {
    return data.is_string() ? data.get<std::string>() : Trace::text(data);
}

}  // namespace

void Trace::out(const nlohmann::json& data) {
    TraceState& s = state();
    if (!s.OUT_TO_TXT) {
        std::clog << plainText(data) << std::endl;
        return;
    }
    // A log that cannot be written is lost silently: logging never fails its caller.
    std::string line = text(data) + '\n';
    int fd = openLog(s.trace_file, O_APPEND);
    if (fd < 0) return;
    // One write call per entry, so entries of the two contexts never interleave.
    [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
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
    int fd = openLog(s.trace_file, O_TRUNC);
    if (fd >= 0) ::close(fd);
}

std::string Trace::text(const nlohmann::json& data) {
    return data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
