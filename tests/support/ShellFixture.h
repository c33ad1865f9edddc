#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "Main.h"
#include "interfaces/ScreenRoot.h"
#include "platform/Deployment.h"
#include "platform/KeyValueStore.h"
#include "platform/DeviceWindow.h"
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

    // A click at the centre of a widget, as a finger would.
    static void tap(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    QSize fullScreen{540, 960};
    QRect visibleBounds{0, 0, 540, 960};
    TempDir dir;
    LogSince caseLog;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Main> entry;
};
