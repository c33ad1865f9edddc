#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "road/RoadFixture.h"

namespace fs = std::filesystem;

namespace {

const auto* const LOG = &logToTempFolder();

struct RoadCase {
    std::string what;
    bool analyticsUp;
};
void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << c.what;
}

class Road : public RoadFixture, public testing::WithParamInterface<RoadCase> {
  protected:
    bool analyticsListens() const override { return GetParam().analyticsUp; }
};

// The whole road as a user meets it, cube turns included; with the analytics
// server down nothing but the hits may change.
TEST_P(Road, FromTheSplashToAPdfFiledUnderItsCategory) {
    ScreenRoot::transition_ms = 1000;
    // The date box starts clear, so that the user ticks it.
    earlierRun([] { Config::include_date(false); });
    ASSERT_NO_FATAL_FAILURE(startToHome());

    Filed filed;
    ASSERT_NO_FATAL_FAILURE(fileOneDocument("road trip", filed));

    ASSERT_TRUE(fs::is_regular_file(filed.pdf)) << filed.pdf;
    RoadChecks::expectQpdfAccepts(filed.pdf);
    RoadChecks::expectOneImageOfThePage(filed.pdf, filed.page);
    EXPECT_TRUE(homeLists(filed.fileName)) << "the recent tab does not list " << filed.fileName;
    EXPECT_FALSE(fs::exists(saveRoot() / "temp.pdf"));

    const auto params = nlohmann::json::parse(readText(saveRoot() / "params.json"));
    EXPECT_EQ(params.value("file_save_name", ""), "road trip");
    EXPECT_EQ(params.value("include_date", false), true);

    if (GetParam().analyticsUp) {
        EXPECT_TRUE(waitUntil([&] {
            return RoadChecks::screenViews(analytics).size() >= 6 &&
                   RoadChecks::sawSaveEvent(analytics, "Bill/Taxes/");
        })) << "no save event, or screen views missing";
        EXPECT_EQ(RoadChecks::screenViews(analytics),
                  (std::vector<std::string>{"Accueil", "Camera", "Resize", "Process", "Save",
                                            "Accueil"}));
    } else {
        EXPECT_TRUE(RoadChecks::hitsOf(analytics).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Analytics, Road,
                         testing::Values(RoadCase{"analytics server listening", true},
                                         RoadCase{"analytics server down", false}),
                         PrintedName());

}  // namespace
