#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/OddFiles.h"
#include "support/ProgramLaunch.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Where the program keeps the files it reads at start, in a home of the
// case's own.
enum class Place { Deployment, ClientId, Settings };

struct Layout {
    fs::path home;
    fs::path config() const { return home / "config" / "Orlavine" / "Orlavine"; }
    fs::path saveRoot() const { return home / "Documents" / "Scanned"; }
    fs::path log() const { return programTraceLog(home); }
    fs::path file(Place place) const {
        switch (place) {
            case Place::Deployment:
                return config() / "orlavine.json";
            case Place::ClientId:
                return config() / "_ga.ini";
            case Place::Settings:
                break;
        }
        return saveRoot() / "params.json";
    }
};

// The built program, started as a user starts it, with every folder it uses
// (config, data, runtime) under the case's own home so that copies never meet.
class StartUpFiles : public ::testing::Test {
  protected:
    void TearDown() override {
        app.kill();
        app.waitForFinished(5000);
    }

    void launch() { ASSERT_TRUE(launchProgram(app, layout.home, layout.home)); }

    std::string logText() const {
        return fs::exists(layout.log()) ? readText(layout.log()) : std::string();
    }

    // The home screen's view in the debug log, the program still running.
    bool reachesHome() {
        const bool reached = QTest::qWaitFor(
            [&] {
                return app.state() != QProcess::Running ||
                       logText().find("Accueil") != std::string::npos;
            },
            10000);
        return reached && app.state() == QProcess::Running;
    }

    TempDir home;
    Layout layout{home.path()};
    QProcess app;
};

struct OddPlace {
    Place place;
    OddFile odd;
};

void PrintTo(const OddPlace& c, std::ostream* out) {
    static const char* const NAMES[] = {"orlavine.json", "_ga.ini", "params.json"};
    *out << NAMES[int(c.place)] << " as a " << c.odd.kind;
}

std::vector<OddPlace> oddPlaces() {
    std::vector<OddPlace> cases;
    for (Place place : {Place::Deployment, Place::ClientId, Place::Settings})
        for (const OddFile& odd : oddFiles())
            cases.push_back({place, odd});
    return cases;
}

class StartUpOddFile : public StartUpFiles, public ::testing::WithParamInterface<OddPlace> {};

// A named pipe held the start-up before any window, a folder as orlavine.json
// ended it, and the client id saved over a link to a device replaced the
// device by a plain file. Each is now unreadable: the defaults stand, the
// start goes on, and the thing stays as it was.
TEST_P(StartUpOddFile, IsToldAndLeftAloneAndTheHomeScreenComes) {
    const OddPlace& c = GetParam();
    const fs::path place = layout.file(c.place);
    makeOddFile(c.odd, place, home / "elsewhere");
    launch();

    EXPECT_TRUE(reachesHome()) << logText();
    EXPECT_TRUE(oddFileStands(c.odd, place));
    const std::string said = app.readAllStandardError().toStdString() + logText();
    EXPECT_NE(said.find(place.filename().string() + ": " + (c.odd.link ? "a link to " : "")),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StartUpOddFile, ::testing::ValuesIn(oddPlaces()), PrintedName());

// People keep their settings as links: read through them, and never replaced.
TEST_F(StartUpFiles, SettingsKeptAsLinksToFilesAreFollowed) {
    const fs::path kept = home / "kept";
    const fs::path root = home / "elsewhere-root";
    fs::create_directories(kept);
    std::ofstream(kept / "orlavine.json") << R"({"save_root": ")" << root.string() << R"("})";
    const std::string id = "0b1e5c2a-3f4d-4e6a-8b7c-9d0e1f2a3b4c";
    std::ofstream(kept / "_ga.ini") << "[General]\nclientid=" << id << "\n";
    const std::string params = R"({"include_date":false,"file_save_name":"kept"})";
    std::ofstream(kept / "params.json") << params;
    fs::create_directories(layout.config());
    fs::create_directories(root);
    fs::create_symlink(kept / "orlavine.json", layout.config() / "orlavine.json");
    fs::create_symlink(kept / "_ga.ini", layout.config() / "_ga.ini");
    fs::create_symlink(kept / "params.json", root / "params.json");
    launch();

    EXPECT_TRUE(reachesHome()) << logText();
    EXPECT_NE(logText().find("clientID = " + id), std::string::npos) << logText();
    for (const fs::path& link :
         {layout.config() / "orlavine.json", layout.config() / "_ga.ini", root / "params.json"})
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(readText(kept / "params.json"), params);
    EXPECT_FALSE(fs::exists(layout.saveRoot() / "params.json")) << "the link's save root is used";
}

}  // namespace
