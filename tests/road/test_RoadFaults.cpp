#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "RTScanner.h"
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

// A still picture too thin for the corner detector's copy, 240 pixels wide,
// to keep one row.
struct ThinCase {
    std::string what;
    QSize size;
};
void PrintTo(const ThinCase& c, std::ostream* os) {
    *os << c.what;
}

class ThinPicture : public RoadFixture, public testing::WithParamInterface<ThinCase> {
  protected:
    void adjust(DeploymentSettings& settings) override {
        RoadFixture::adjust(settings);
        QImage picture(GetParam().size, QImage::Format_RGB32);
        picture.fill(QColor(0xE8E4DC));
        const fs::path file = dir / "thin.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
        settings.camera_image = file.string();
    }
};

TEST_P(ThinPicture, TheAppLivesOnAndOffersOnlyTheWayBackToTheCamera) {
    ASSERT_NO_FATAL_FAILURE(startToHome());
    ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::HOME_CAMERA, "camera"));
    ASSERT_NO_FATAL_FAILURE(waitForScreen("Camera"));
    // The live scanner runs the detector on the picture frame after frame.
    fastFrames = true;
    ASSERT_TRUE(waitUntil([] {
        auto* camera = current<CameraScan>();
        return camera && !camera->scanner->affichage->isHidden();
    })) << "the camera screen shows no picture";
    waitUntil([] { return false; }, 500);
    ASSERT_EQ(root()->shownId(), "Camera");

    ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::FORWARD, "shutter"));
    ASSERT_NO_FATAL_FAILURE(waitForScreen("Resize"));
    ASSERT_TRUE(waitUntil([] { return widgetAt<Button>(RoadMap::BACK) != nullptr; }))
        << "no way back from the corner adjustment";
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(widgetAt<Button>(RoadMap::FORWARD), nullptr) << "a way on with no corners found";
    EXPECT_NE(newLog().find("cannot be scaled for the corner detector"), std::string::npos)
        << newLog();

    ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::BACK, "back"));
    ASSERT_NO_FATAL_FAILURE(waitForScreen("Camera"));
}

// Stored portraits come upright on their side: 2 x 1000 is shot as 1000 x 2.
INSTANTIATE_TEST_SUITE_P(Sizes, ThinPicture,
                         testing::Values(ThinCase{"2 x 1000", {2, 1000}},
                                         ThinCase{"1000 x 2", {1000, 2}},
                                         ThinCase{"1000 x 5", {1000, 5}},
                                         ThinCase{"4000 x 12", {4000, 12}}),
                         PrintedName());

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
