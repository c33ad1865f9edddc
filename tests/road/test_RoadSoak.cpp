#include <malloc.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "road/RoadFixture.h"

namespace fs = std::filesystem;

namespace {

const auto* const LOG = &logToTempFolder();

constexpr int TRIPS = 100;

// Resident memory of this process, in kilobytes, once the allocator has
// handed back what it only keeps cached.
long residentKilobytes() {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

class RoadSoak : public RoadFixture {};

// A hundred trips in one run of the app. The still camera serves the same
// page each time, so every trip must find the same corners and file the same
// page: an answer of the worker handed to another sender (the live scanner's
// late answer to the corner adjustment, say) would show as other corners.
TEST_F(RoadSoak, AHundredDocumentsFiledInOneRunNoneLostNoneOverwritten) {
    if (!std::getenv("ORLAVINE_SOAK"))
        GTEST_SKIP() << "a long run: set ORLAVINE_SOAK=1 to make the hundred trips";
    fastFrames = true;
    ASSERT_NO_FATAL_FAILURE(startToHome());

    std::vector<Filed> filed(TRIPS);
    std::vector<std::uintmax_t> sizes(TRIPS);
    long afterTenth = 0;
    for (int trip = 0; trip < TRIPS; ++trip) {
        char name[32];
        std::snprintf(name, sizeof name, "soak %03d", trip + 1);
        ASSERT_NO_FATAL_FAILURE(fileOneDocument(name, filed[trip])) << "trip " << trip + 1;
        ASSERT_TRUE(fs::is_regular_file(filed[trip].pdf)) << filed[trip].pdf;
        sizes[trip] = fs::file_size(filed[trip].pdf);
        EXPECT_EQ(filed[trip].corners, filed[0].corners) << "trip " << trip + 1;
        EXPECT_EQ(filed[trip].page, filed[0].page) << "trip " << trip + 1;
        // One page kept is enough to compare with, and a hundred would be
        // the memory this case watches.
        if (trip > 0) filed[trip].page = QImage();
        if (trip == 9) afterTenth = residentKilobytes();
    }
    const long afterLast = residentKilobytes();
    RecordProperty("resident_kB_after_tenth_trip", int(afterTenth));
    RecordProperty("resident_kB_after_last_trip", int(afterLast));
    EXPECT_LE(afterLast, afterTenth + afterTenth / 10)
        << "resident memory grew from " << afterTenth << " kB after the tenth trip to " << afterLast
        << " kB after the last";

    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(saveRoot() / "Bill" / "Taxes"))
        names.insert(entry.path());
    EXPECT_EQ(names.size(), std::size_t(TRIPS));
    for (int trip = 0; trip < TRIPS; ++trip) {
        ASSERT_TRUE(fs::is_regular_file(filed[trip].pdf)) << "lost: " << filed[trip].pdf;
        EXPECT_EQ(fs::file_size(filed[trip].pdf), sizes[trip])
            << "overwritten: " << filed[trip].pdf;
        RoadChecks::expectQpdfAccepts(filed[trip].pdf);
    }
    RoadChecks::expectOneImageOfThePage(filed[TRIPS - 1].pdf, filed[0].page);
    EXPECT_FALSE(fs::exists(saveRoot() / "temp.pdf"));
}

}  // namespace
