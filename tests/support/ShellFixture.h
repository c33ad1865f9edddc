#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "Main.h"
#include "interfaces/ScreenRoot.h"
#include "platform/Deployment.h"
#include "platform/DeviceWindow.h"
#include "platform/KeyValueStore.h"
#include "statiques/Config.h"
#include "support/TestSupport.h"
#include "support/WidgetTestApp.h"
#include "workers/WorkerManager.h"

// The app's shell as main.cpp starts it, in an offscreen window of a phone's
// 540 x 960, on a save root of its own. Screen changes are immediate (no cube)
// unless a case sets ScreenRoot::transition_ms itself.
//
//   class MyScreenTest : public ShellFixture {};
//   TEST_F(MyScreenTest, ...) { start(); root()->showScreen("Accueil"); ... }
class ShellFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        logToTempFolder();
        DeploymentSettings settings = Deployment::current();
        settings.save_root = saveRoot().string();
        settings.racine_desktop = saveRoot().string();
        settings.collect_url = "http://127.0.0.1:9/collect";  // nothing listens: hits just fail
        adjust(settings);
        Deployment::set(settings);
        KeyValueStore::setFolder(QString::fromStdString((dir / "config").string()));
        Config::resetForTests();
        DeviceWindow::override({fullScreen, visibleBounds});
        ScreenRoot::transition_ms = 0;
        caseLog = LogSince();
    }

    void TearDown() override {
        entry.reset();
        window.reset();
        Main::resetForTests();
        ScreenRoot::resetForTests();
        DeviceWindow::override({});
        KeyValueStore::setFolder({});
        Config::resetForTests();
        ScreenRoot::transition_ms = 1000;
    }

    // Change the deployment settings of the case before start().
    virtual void adjust(DeploymentSettings&) {}

    // Builds the window and Main, shows the window (the first resize notice
    // builds the navigator with its splash) and waits for the navigator.
    void start() {
        window = std::make_unique<QWidget>();
        entry = std::make_unique<Main>(window.get());
        caseLog = LogSince();  // Main empties the log at its start
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([] { return ScreenRoot::instance() != nullptr; }, 2000));
    }

    // Waits for the worker to run (the 500 ms timer of Main starts it).
    void waitForWorker() {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return Main::worker && Main::worker->state() == WorkerState::Running; }, 5000));
    }

    static ScreenRoot* root() { return ScreenRoot::instance(); }
    template <class Screen>
    static Screen* current() {
        return qobject_cast<Screen*>(root()->currentScreen());
    }
    std::filesystem::path saveRoot() const { return dir / "Scanned"; }
    std::string newLog() const { return caseLog.text(); }

    // The analytics hits that a stretch of the log asked for, as the
    // percent-decoded values of their fields: screen views by screen name,
    // events as "category/action" or "category/action/label".
    static std::vector<std::string> views(const std::string& log) { return hitFields(log, true); }
    static std::vector<std::string> events(const std::string& log) { return hitFields(log, false); }

    // A click at the centre of a widget, as a finger would.
    static void tap(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    static std::vector<std::string> hitFields(const std::string& log, bool screenViews) {
        std::vector<std::string> out;
        const std::string mark = "request is: ";
        for (std::size_t at = log.find(mark); at != std::string::npos;
             at = log.find(mark, at + 1)) {
            std::size_t end = log.find('"', at);
            QUrlQuery query(
                QUrl(QString::fromStdString(log.substr(at + mark.size(), end - at - mark.size()))));
            auto field = [&](const char* key) {
                return query.queryItemValue(key, QUrl::FullyDecoded).toStdString();
            };
            if (screenViews && field("t") == "screenview") out.push_back(field("cd"));
            if (!screenViews && field("t") == "event") {
                std::string e = field("ec") + "/" + field("ea");
                if (query.hasQueryItem("el")) e += "/" + field("el");
                out.push_back(e);
            }
        }
        return out;
    }

    QSize fullScreen{540, 960};
    QRect visibleBounds{0, 0, 540, 960};
    TempDir dir;
    LogSince caseLog;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Main> entry;
};
