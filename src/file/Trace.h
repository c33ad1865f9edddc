#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The app's debug log: always on, no levels. In file mode each entry is the
// value as JSON and a line feed, appended with its own open and close; on a
// phone each entry goes to the system console as plain text. State is per
// execution context (thread_local), so the worker keeps its own clock.
class Trace {
  public:
    static void out(const nlohmann::json& data);
    static void tick(const std::string& operation = "");
    static void reset();
    // The value as compact JSON, bytes that are not UTF-8 replaced: a notice
    // about a bad value must not fail on the value itself.
    static std::string text(const nlohmann::json& data);
};
