#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "interfaces/screens/SavePhoto.h"
#include "road/RoadFixture.h"

namespace fs = std::filesystem;

namespace {

const auto* const LOG = &logToTempFolder();

// A save root that can be neither made nor written: its parent is a file.
// (Permission bits would not stop a test run by root.)
class UnwritableSaveRoot : public RoadFixture {
  protected:
    void adjust(DeploymentSettings& settings) override {
        RoadFixture::adjust(settings);
        std::ofstream(dir / "occupied") << "a file where the save root's folder should be";
        settings.save_root = (dir / "occupied" / "Scanned").string();
        settings.racine_desktop = settings.save_root;
    }
};

TEST_F(UnwritableSaveRoot, TheAppRunsOnAndTheSaveScreenWaitsForAFileThatCannotCome) {
    ASSERT_NO_FATAL_FAILURE(startToHome());
    Filed filed;
    ASSERT_NO_FATAL_FAILURE(reachSave(filed));
    ASSERT_NO_FATAL_FAILURE(fillIn("never filed"));

    // Several of the save screen's tests for the working file come and go.
    fastFrames = true;
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(widgetAt<Button>(RoadMap::FORWARD), nullptr) << "a save button with nothing to save";
    EXPECT_NE(current<SavePhoto>()->findChild<Quad*>("loading"), nullptr) << "the spinner is gone";
    EXPECT_NE(RoadChecks::whyTheWorkingFileFailed(newLog()).find("Not a directory"),
              std::string::npos)
        << newLog();

    ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::BACK, "cancel"));
    ASSERT_NO_FATAL_FAILURE(waitForScreen("Accueil"));
}

class SettingsBetweenRuns : public RoadFixture {
  protected:
    fs::path params() const { return saveRoot() / "params.json"; }
};

// The first run files a document under a name of its own; the settings file
// is then cut short, as a crash while writing it elsewhere would leave it.
TEST_F(SettingsBetweenRuns, AnUnreadableFileGivesTheDefaultsAndStaysAsItIs) {
    ASSERT_NO_FATAL_FAILURE(startToHome());
    const std::string defaultName = Config::file_save_name();
    const bool defaultDate = Config::include_date();
    const nlohmann::json defaultTree = Config::categories();
    Filed filed;
    ASSERT_NO_FATAL_FAILURE(fileOneDocument("first run", filed));
    stop();
    ASSERT_EQ(nlohmann::json::parse(readText(params())).value("file_save_name", ""), "first run");

    const std::string whole = readText(params());
    const std::string cut = whole.substr(0, whole.size() / 2);
    std::ofstream(params(), std::ios::binary | std::ios::trunc) << cut;

    ASSERT_NO_FATAL_FAILURE(startToHome());
    EXPECT_EQ(Config::file_save_name(), defaultName);
    EXPECT_EQ(Config::include_date(), defaultDate);
    EXPECT_EQ(Config::categories(), defaultTree);
    // Screen changes write the file only when a setting changed.
    ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::HOME_CAMERA, "camera"));
    ASSERT_NO_FATAL_FAILURE(waitForScreen("Camera"));
    ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::BACK, "back"));
    ASSERT_NO_FATAL_FAILURE(waitForScreen("Accueil"));
    EXPECT_EQ(readText(params()), cut);
    EXPECT_TRUE(fs::is_regular_file(filed.pdf)) << "the first run's document went missing";
}

}  // namespace
