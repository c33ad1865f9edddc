#include "support/TestSupport.h"

#include <fstream>
#include <random>
#include <sstream>

TempDir::TempDir() {
    std::random_device seed;
    auto base = std::filesystem::temp_directory_path();
    do {
        path_ = base / ("orlavine-test-" + std::to_string(seed()));
    } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
