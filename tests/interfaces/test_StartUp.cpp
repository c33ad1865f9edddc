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

// The built program itself, as a user starts it: it must come up, create its
// save root and settings, reach the home screen and keep running.
TEST(StartUpProgram, ReachesTheHomeScreenAndKeepsRunning) {
    TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(ORLAVINE_APP, {});
    ASSERT_TRUE(app.waitForStarted(5000));
    const auto log = home / "data" / "Orlavine" / "trace.log";
    const auto params = home / "Documents" / "Scanned" / "params.json";
    bool reached = QTest::qWaitFor(
        [&] {
            return std::filesystem::exists(log) &&
                   readText(log).find("Accueil") != std::string::npos;
        },
        10000);
    EXPECT_TRUE(reached) << (std::filesystem::exists(log) ? readText(log) : "no log");
    EXPECT_TRUE(std::filesystem::exists(params));
    EXPECT_EQ(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished(5000);
}

}  // namespace
