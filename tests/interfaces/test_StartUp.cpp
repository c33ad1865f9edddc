#include <QProcess>
#include <csignal>
#include <fstream>

#include "interfaces/screens/Loading.h"
#include "support/ProgramLaunch.h"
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

    // Starts the program from workingFolder, in the folders of `account` (by
    // default the case's own home).
    void launch(const std::filesystem::path& workingFolder, QProcess& process,
                const std::filesystem::path& account) {
        ASSERT_TRUE(launchProgram(process, account, workingFolder, configHome));
    }
    void launch(const std::filesystem::path& workingFolder, QProcess& process) {
        launch(workingFolder, process, home.path());
    }
    void launch(const std::filesystem::path& workingFolder) { launch(workingFolder, app); }

    // Waits for the home screen's view in the debug log.
    void expectHomeScreen(const std::filesystem::path& account) const {
        const auto log = programTraceLog(account);
        bool reached = QTest::qWaitFor(
            [&] {
                return std::filesystem::exists(log) &&
                       readText(log).find("Accueil") != std::string::npos;
            },
            10000);
        EXPECT_TRUE(reached) << (std::filesystem::exists(log) ? readText(log) : "no log");
    }
    void expectHomeScreen() const { expectHomeScreen(home.path()); }

    std::filesystem::path defaultRoot() const { return home / "Documents" / "Scanned"; }

    TempDir home;
    std::filesystem::path configHome = "config";  // under the account's home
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

// Two copies on one account filed each other's pages: a second start brings
// the running copy's window forward and leaves, and the running copy goes on
// as it was (the second never built its screens, which empties the log). A
// config folder too deep for a local socket's address still reaches it.
class SecondStart : public StartUpProgram, public ::testing::WithParamInterface<const char*> {};

TEST_P(SecondStart, BringsTheRunningCopyForwardAndExits) {
    configHome = GetParam();
    launch(home.path());
    expectHomeScreen();
    const std::string before = readText(programTraceLog(home.path()));
    QProcess second;
    launch(home.path(), second);
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(readText(programTraceLog(home.path())).substr(0, before.size()), before);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigFolders, SecondStart,
    ::testing::Values("config",
                      "config/a-folder-name-long-enough-that-the-socket-beside-the-lock-"
                      "would-not-fit-in-an-address"));

// A running copy that cannot answer (here: stopped) still turns the second
// start away, which says why on standard error.
TEST_F(StartUpProgram, ASecondStartBesideAnUnansweringCopySaysItIsAlreadyRunning) {
    launch(home.path());
    expectHomeScreen();
    ASSERT_EQ(::kill(pid_t(app.processId()), SIGSTOP), 0);
    QProcess second;
    launch(home.path(), second);
    const bool finished = second.waitForFinished(20000);
    ::kill(pid_t(app.processId()), SIGCONT);
    ASSERT_TRUE(finished) << "the second copy kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const std::string said = second.readAllStandardError().toStdString();
    EXPECT_NE(said.find("Orlavine is already running"), std::string::npos) << said;
    // Going on, it answers the next start again.
    QProcess third;
    launch(home.path(), third);
    ASSERT_TRUE(third.waitForFinished(20000)) << "the third copy kept running";
    EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
}

// The lock a killed copy leaves behind, and its socket file, must not turn
// the next start away.
TEST_F(StartUpProgram, AStartAfterTheRunningCopyWasKilledComesUp) {
    launch(home.path());
    expectHomeScreen();
    app.kill();
    ASSERT_TRUE(app.waitForFinished(5000));
    ASSERT_EQ(app.exitStatus(), QProcess::CrashExit);
    std::filesystem::remove(programTraceLog(home.path()));
    launch(home.path());
    expectHomeScreen();
    EXPECT_EQ(app.state(), QProcess::Running);
}

// Each config folder is an account of its own: copies with their own folders,
// as the tests run them side by side, never turn each other away.
TEST_F(StartUpProgram, CopiesWithTheirOwnConfigFoldersBothRun) {
    TempDir otherHome;
    QProcess other;
    launch(home.path());
    launch(otherHome.path(), other, otherHome.path());
    expectHomeScreen();
    expectHomeScreen(otherHome.path());
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(5000);
}

}  // namespace
