#pragma once

#include <cstdint>
#include <string>

// The device services the app reads: who made it, its language, a clock and
// the application's own folder. On this desktop build they come from the
// operating system; a phone build would answer with its own.
class Device {
  public:
    // "Linux desktop" here; a phone build reports its maker's text, which is
    // how the debug log and the file browser tell phones apart.
    static std::string manufacturer();
    // Two-letter language code (with region where the system gives one that
    // matters, e.g. "zh-TW"), from the user's locale; "en" when none is set.
    static std::string language();
    // Milliseconds since the runtime started (the process's first clock read).
    static int32_t millis();
    // The folder that relative paths are resolved against.
    static std::string applicationDirectory();
};
