#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string readText(const std::filesystem::path& file);

// Debian's English language data (tesseract-ocr-eng, installed with the
// build's dependencies): a real file the recognition engine loads.
inline const std::filesystem::path DEBIAN_ENG =
    "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";

// Random pixels from a fixed seed; opaque ones carry full alpha.
Bitmap randomBitmap(int width, int height, unsigned seed, bool transparent = false);

// Points the debug log of the whole program at a file in a temporary folder,
// on the first call, and returns that file. Each thread binds the log to its
// file at its first entry, so call it before that: from a namespace-scope
// initialiser of the test file.
const std::filesystem::path& logToTempFolder();

// What the program's log (see logToTempFolder) gained since this mark was
// made, so that a case reads its own entries and not those of earlier cases.
class LogSince {
  public:
    LogSince();
    std::string text() const;

  private:
    std::size_t start_;
};

// A description made fit for a test's name: letters and digits kept, every
// other run of characters one underscore, a minus sign spelt "minus".
std::string testName(std::string_view description);

// Names each case of a table after its printed form (its PrintTo), so that
// ctest lists what a case is rather than its bytes.
struct PrintedName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return testName(testing::PrintToString(info.param));
    }
};
