/*
 * Answers the app's questions about its host from the process environment, a steady clock and the
 * /proc link to the running executable.
 */
#include "platform/Device.h"

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace {

const auto START = std::chrono::steady_clock::now();

// "fr_CA.UTF-8" -> "fr"; Chinese keeps its region, written "zh-TW", since the
// string table tells the two scripts apart.
std::string languageFromLocale(std::string locale) {
    // "C" and "POSIX" name no language, so they count as English.
    if (locale.empty() || locale == "C" || locale == "POSIX") return "en";
    auto cut = locale.find_first_of(".@");
    if (cut != std::string::npos) locale.resize(cut);
    std::string lang = locale.substr(0, locale.find('_'));
    // The underscore sits at index 2, so "zh_TW" gives "zh-" plus "TW"; a bare "zh" is returned as
    // it is.
    if (lang == "zh" && locale.size() > 3) return "zh-" + locale.substr(3);
    return lang.empty() ? "en" : lang;
}

}  // namespace

std::string Device::manufacturer() {
    return "Linux desktop";
}

std::string Device::language() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The names are tried in the locale system's own order of precedence; a variable set to
        // empty text counts as unset.
        if (value && *value) return languageFromLocale(value);
    }
    return "en";
}

int32_t Device::millis() {
    using namespace std::chrono;
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now() - START).count());
}

std::string Device::applicationDirectory() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable /proc link the current working directory stands in.
    if (error) return std::filesystem::current_path().string();
    return exe.parent_path().string();
}
