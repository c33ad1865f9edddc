/*
 * Gives the tests temporary folders, a readable log, test names and repeatable pixels. The first
 * call of logToTempFolder sets the program's trace file in a folder kept until the program ends.
 * LogSince stores that file's length and later returns the text beyond it.
 */
#include "support/TestSupport.h"

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/Deployment.h"

TempDir::TempDir() {
    std::random_device seed;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false for a folder that already exists, so a clash draws another
    // number.
    do {
        path_ = base / ("orlavine-test-" + std::to_string(seed()));
    } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

const std::filesystem::path& logToTempFolder() {
    static const TempDir folder;
    static const std::filesystem::path file = [] {
        const std::filesystem::path log = folder / "trace.log";
        DeploymentSettings settings = Deployment::current();
        settings.trace_file = log.string();
        Deployment::set(settings);
        return log;
    }();
    return file;
}

LogSince::LogSince() : start_(readText(logToTempFolder()).size()) {}

std::string LogSince::text() const {
    return readText(logToTempFolder()).substr(start_);
}

std::string testName(std::string_view description) {
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::string name;
    bool gap = false;
    for (std::size_t i = 0; i < description.size(); ++i) {
        const char c = description[i];
        // "x -5" becomes "x_minus5", but "a-5" becomes "a_5": a minus straight after a letter or
        // digit is a separator.
        const bool minusSign =
            c == '-' && (i == 0 || gap) && i + 1 < description.size() && digit(description[i + 1]);
        if (!minusSign && !std::isalnum(static_cast<unsigned char>(c))) {
            gap = true;
            continue;
        }
        // Writing the underscore late leaves none at either end.
        if (gap && !name.empty()) name += '_';
        gap = false;
        if (minusSign) {
            name += "minus";
        } else {
            name += c;
        }
    }
    return name;
}

Bitmap randomBitmap(int width, int height, unsigned seed, bool transparent) {
    std::mt19937 rng(seed);
    Bitmap b(width, height, transparent);
    for (uint32_t& p : b.pixels)
        p = transparent ? uint32_t(rng()) : (uint32_t(rng()) | 0xFF000000u);
    return b;
}
