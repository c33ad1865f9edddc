#include <QProcess>
#include <QProcessEnvironment>
#include <fstream>

#include "interfaces/screens/Loading.h"
#include "support/ShellFixture.h"

namespace {

std::filesystem::path outputFolder() {
    std::filesystem::path folder = std::filesystem::path(ORLAVINE_TEST_OUTPUT) / "screens";
    std::filesystem::create_directories(folder);
    return folder;
}

class StartUp : public ShellFixture {};

TEST_F(StartUp, SplashThenHomeWithTheWorkerRunningAndAScreenshotOfEach) {
    start();
    ASSERT_TRUE(qobject_cast<Loading*>(root()->currentScreen()));
    const auto splash = outputFolder() / "splash.png";
    ASSERT_TRUE(window->grab().save(QString::fromStdString(splash.string())));
    waitForWorker();
    ASSERT_TRUE(QTest::qWaitFor([] { return root()->shownId() == "Accueil"; }, 3000));
    const auto home = outputFolder() / "home.png";
    ASSERT_TRUE(window->grab().save(QString::fromStdString(home.string())));
    EXPECT_GT(std::filesystem::file_size(home), 0u);
    EXPECT_TRUE(std::filesystem::exists(saveRoot() / "params.json"));
}

// The built program itself, as a user starts it, with every folder it uses
// in a home of its own.
class StartUpProgram : public ::testing::Test {
  protected:
    void TearDown() override {
        app.kill();
        app.waitForFinished(5000);
    }

    // Writes the user's orlavine.json where Qt looks for it: the config
    // folder of an app with an organisation.
    void configure(const std::string& json) const {
        const auto folder = home / "config" / "Orlavine" / "Orlavine";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "orlavine.json") << json;
    }

    void launch(const std::filesystem::path& workingFolder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
        env.remove("XDG_DOCUMENTS_DIR");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        std::filesystem::create_directories(workingFolder);
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
        app.start(ORLAVINE_APP, {});
        ASSERT_TRUE(app.waitForStarted(5000));
    }

    // Waits for the home screen's view in the debug log.
    void expectHomeScreen() const {
        const auto log = home / "data" / "Orlavine" / "trace.log";
        bool reached = QTest::qWaitFor(
            [&] {
                return std::filesystem::exists(log) &&
                       readText(log).find("Accueil") != std::string::npos;
            },
            10000);
        EXPECT_TRUE(reached) << (std::filesystem::exists(log) ? readText(log) : "no log");
    }

    std::filesystem::path defaultRoot() const { return home / "Documents" / "Scanned"; }

    TempDir home;
    QProcess app;
};

// It must come up, create its save root and settings, reach the home screen
// and keep running.
TEST_F(StartUpProgram, ReachesTheHomeScreenAndKeepsRunning) {
    launch(home.path());
    expectHomeScreen();
    EXPECT_TRUE(std::filesystem::exists(defaultRoot() / "params.json"));
    EXPECT_EQ(app.state(), QProcess::Running);
}

// An empty save root wrote params.json and temp.pdf beside the program, and
// every save was refused as outside the root.
TEST_F(StartUpProgram, AnEmptySaveRootFilesUnderTheDefaultRootAndSaysWhy) {
    configure(R"({"save_root": ""})");
    const auto started = home / "started-here";
    const auto beside = std::filesystem::path(ORLAVINE_APP).parent_path() / "params.json";
    std::filesystem::remove(beside);  // left by a run of the faulty program
    launch(started);
    expectHomeScreen();
    EXPECT_TRUE(std::filesystem::exists(defaultRoot() / "params.json"));
    EXPECT_FALSE(std::filesystem::exists(started / "params.json"));
    EXPECT_FALSE(std::filesystem::exists(beside));
    std::filesystem::remove(beside);
    const std::string said = app.readAllStandardError().toStdString();
    EXPECT_NE(said.find("save_root \"\" is not an absolute path"), std::string::npos) << said;
}

}  // namespace
