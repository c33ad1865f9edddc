#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "interfaces/screens/CameraScan.h"
#include "interfaces/screens/Landing.h"
#include "interfaces/screens/ResizePhoto.h"
#include "interfaces/screens/TraitePhoto.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Quad.h"
#include "interfaces/widgets/VectorCanvas.h"
#include "platform/FrameClock.h"
#include "road/RoadChecks.h"
#include "road/RoadMap.h"
#include "support/ClosedPort.h"
#include "support/HttpTestServer.h"
#include "support/ShellFixture.h"

// The app started as main.cpp starts it, on a save root of its own, with the
// still-image camera serving the sample page and analytics hits going to a
// local server; the road from the home screen to a filed document is driven
// through the widgets only, by taps at the builders' positions (RoadMap) and
// key presses.
class RoadFixture : public ShellFixture {
  protected:
    // What one trip along the road filed, and what the screens showed on the way.
    struct Filed {
        std::filesystem::path pdf;
        std::string fileName;          // as the home screen lists it
        QImage page;                   // the finished page of the processing screen
        std::vector<Point2D> corners;  // left by the corner adjustment
    };

    void SetUp() override {
        analytics.route("/collect", HttpTestServer::Route(""));
        ShellFixture::SetUp();
    }

    void adjust(DeploymentSettings& settings) override {
        // The sample page, also on a machine that has a camera.
        settings.camera_still = "true";
        if (analyticsListens()) {
            settings.collect_url = analytics.url("/collect");
        } else {
            settings.collect_url = closedAnalytics.url("/collect");
        }
    }
    virtual bool analyticsListens() const { return true; }

    // Settings as an earlier run of the app left them in "params.json".
    void earlierRun(const std::function<void()>& change) const {
        change();
        Config::save_params(true);
        Config::resetForTests();
    }

    // Start-up to the home screen: the splash leaves after its second.
    void startToHome() {
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(root()->shownId(), "Loading");
        window->activateWindow();
        ASSERT_NO_FATAL_FAILURE(waitForScreen("Accueil", 5000));
        ASSERT_NO_FATAL_FAILURE(waitForWorker());
    }

    // Ends this run of the app, as closing it would; start() begins the next.
    void stop() {
        entry.reset();
        window.reset();
        Main::resetForTests();
        ScreenRoot::resetForTests();
        Config::resetForTests();
        QCoreApplication::processEvents();
    }

    static QSizeF usable() { return {Main::_stageWidth, Main::_stageHeight}; }

    // Waits for `done`, handling events; with fastFrames it also runs a frame
    // on every turn, so that per-frame polls come round sooner than at 60 Hz.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000) const {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) return false;
            QTest::qWait(fastFrames ? 2 : 10);
            if (fastFrames) FrameClock::instance().tick();
        }
        return true;
    }

    void waitForScreen(const QString& id, int timeoutMs = 15000) const {
        ASSERT_TRUE(waitUntil(
            [&] { return root()->shownId() == id && !root()->transitionRunning(); }, timeoutMs))
            << "the road did not reach \"" << id.toStdString() << "\"; on show: \""
            << root()->shownId().toStdString() << "\"";
    }

    // Where `percent` of the usable screen lies in the navigator: the
    // builders place in the screen's group, below the panel's title bar.
    static QPoint inRoot(QPointF percent) {
        const QPoint inGroup = RoadMap::toPixels(percent, usable()).toPoint();
        BaseScreen* screen = root()->currentScreen();
        return screen ? screen->group->mapTo(Main::root(), inGroup) : inGroup;
    }

    // The widget a finger at `percent` of the usable screen touches.
    static QWidget* widgetAt(QPointF percent) {
        QWidget* top = Main::root();
        QWidget* hit = top->childAt(inRoot(percent));
        return hit ? hit : top;
    }
    template <class W>
    static W* widgetAt(QPointF percent) {
        for (QWidget* w = widgetAt(percent); w; w = w->parentWidget())
            if (auto* found = qobject_cast<W*>(w)) return found;
        return nullptr;
    }

    static void tapAt(QPointF percent) {
        QWidget* hit = widgetAt(percent);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(Main::root(), inRoot(percent)));
    }

    // Taps the button at `percent` once it is there.
    void tapButtonAt(QPointF percent, const char* what) const {
        ASSERT_TRUE(waitUntil([&] { return widgetAt<Button>(percent) != nullptr; }))
            << "no " << what << " button at (" << percent.x() << ", " << percent.y() << ")";
        tapAt(percent);
    }

    template <class Screen>
    static bool canvasShows(bool (*wanted)(const VectorCanvas::Shape&), int atLeast) {
        Screen* screen = current<Screen>();
        if (!screen) return false;
        for (VectorCanvas* canvas : screen->template findChildren<VectorCanvas*>()) {
            int n = 0;
            for (const VectorCanvas::Shape& shape : canvas->shapes())
                n += wanted(shape) ? 1 : 0;
            if (n >= atLeast) return true;
        }
        return false;
    }
    static bool isPolygon(const VectorCanvas::Shape& s) { return !s.polygon.isEmpty(); }
    static bool isCircle(const VectorCanvas::Shape& s) { return s.polygon.isEmpty(); }

    // The processing screen's finished page, as an image.
    static QImage finishedPage(TraitePhoto* screen) {
        const Bitmap& page = screen->page();
        return QImage(reinterpret_cast<const uchar*>(page.pixels.data()), page.width, page.height,
                      QImage::Format_ARGB32)
            .copy();
    }

    // Whether the home screen, on its recent tab, lists a row naming `fileName`.
    static bool homeLists(const std::string& fileName) {
        Landing* home = current<Landing>();
        if (!home) return false;
        auto* tabs = home->findChild<QTabBar*>();
        if (!tabs || tabs->currentIndex() != 0) return false;
        const QString wanted = QString::fromStdString(fileName);
        for (QAbstractItemView* view : home->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            for (int row = 0; model && row < model->rowCount(); ++row)
                if (model->data(model->index(row, 0)).toString().contains(wanted)) return true;
        }
        return false;
    }

    // From the home screen to a document filed under Bill/Taxes with the
    // date, named `name`, and back to the home screen.
    void fileOneDocument(const std::string& name, Filed& filed) {
        ASSERT_NO_FATAL_FAILURE(reachSave(filed));
        ASSERT_NO_FATAL_FAILURE(fillIn(name));
        const QDate day = QDate::currentDate();
        ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::FORWARD, "save"));
        ASSERT_NO_FATAL_FAILURE(waitForScreen("Accueil"));
        filed.fileName = day.toString("yyyy_MM_dd").toStdString() + " " + name + ".pdf";
        filed.pdf = saveRoot() / "Bill" / "Taxes" / filed.fileName;
    }

    // From the home screen through the camera, the corner adjustment and the
    // processing to the save screen.
    void reachSave(Filed& filed) {
        ASSERT_EQ(root()->shownId(), "Accueil");
        ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::HOME_CAMERA, "camera"));
        ASSERT_NO_FATAL_FAILURE(waitForScreen("Camera"));

        ASSERT_TRUE(waitUntil([] { return canvasShows<CameraScan>(isPolygon, 1); }))
            << "the camera screen drew no page outline";
        // The shutter right after a frame on which the scanner may send its
        // thumbnail, and, when the screen changes at once, the corner
        // adjustment's first frame before any answer is handed out: two
        // "find_edges" outstanding together, each answer for its own sender.
        ASSERT_TRUE(waitUntil([] { return widgetAt<Button>(RoadMap::FORWARD) != nullptr; }))
            << "no shutter";
        FrameClock::instance().tick();
        tapAt(RoadMap::FORWARD);
        if (root()->shownId() == "Resize" && !root()->transitionRunning())
            FrameClock::instance().tick();
        ASSERT_NO_FATAL_FAILURE(waitForScreen("Resize"));

        // The forward button comes with a result of at least four points.
        ASSERT_TRUE(waitUntil([] {
            return canvasShows<ResizePhoto>(isCircle, 4) &&
                   widgetAt<Button>(RoadMap::FORWARD) != nullptr;
        })) << "the corner adjustment found no four corners";
        filed.corners = Main::points;
        ASSERT_NO_FATAL_FAILURE(expectCornersSpanThePage(filed.corners));
        if (beforeProcess) beforeProcess();
        tapAt(RoadMap::FORWARD);
        ASSERT_NO_FATAL_FAILURE(waitForScreen("Process"));

        ASSERT_TRUE(current<TraitePhoto>()->straightened()) << "no page straightened";
        filed.page = finishedPage(current<TraitePhoto>());
        ASSERT_NO_FATAL_FAILURE(tapButtonAt(RoadMap::FORWARD, "save"));
        ASSERT_NO_FATAL_FAILURE(waitForScreen("Save"));
    }

    // On the save screen: the name typed, Taxes under Bill picked, the date ticked.
    void fillIn(const std::string& name) const {
        ASSERT_NO_FATAL_FAILURE(typeName(name));
        ASSERT_NO_FATAL_FAILURE(pickTaxesUnderBill());
        ASSERT_NO_FATAL_FAILURE(tickDate());
    }

    // Runs frames as fast as the road goes (see waitUntil).
    bool fastFrames = false;
    // Runs just before the corner adjustment leads on to the processing.
    std::function<void()> beforeProcess;
    HttpTestServer analytics;
    ClosedPort closedAnalytics;  // where the analytics hits go when no server listens

  private:
    // The sample page fills most of the photo. Corners that crowd into its
    // top-left part are the live scanner's answer for its 88-pixel thumbnail,
    // handed to the corner adjustment instead of its own.
    static void expectCornersSpanThePage(const std::vector<Point2D>& corners) {
        ASSERT_TRUE(Main::photo.has_value());
        ASSERT_EQ(corners.size(), 4u);
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const Point2D& p : corners) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        EXPECT_GT(right - left, 0.5 * Main::photo->width) << "corners from another answer?";
        EXPECT_GT(bottom - top, 0.5 * Main::photo->height) << "corners from another answer?";
    }

    void typeName(const std::string& name) const {
        auto* field = widgetAt<QLineEdit>(RoadMap::SAVE_NAME);
        ASSERT_NE(field, nullptr) << "no name field at the save screen's name position";
        tapAt(RoadMap::SAVE_NAME);
        // The field selects its whole text 450 ms after taking the focus, so
        // what is typed then replaces the name.
        ASSERT_TRUE(waitUntil([&] { return field->hasSelectedText(); }, 3000))
            << "the name field did not select its text on a tap";
        QTest::keyClicks(field, QString::fromStdString(name));
        ASSERT_EQ(field->text().toStdString(), name);
    }

    void pickTaxesUnderBill() const {
        auto* tree = widgetAt<QTreeWidget>(RoadMap::saveTreeRow(0, usable()));
        ASSERT_NE(tree, nullptr) << "no category tree at its first row";
        tapAt(RoadMap::saveTreeRow(0, usable()));
        ASSERT_TRUE(waitUntil([&] {
            return !tree->selectedItems().isEmpty() && tree->selectedItems().front()->isExpanded();
        })) << "a tap on the first row did not open it";
        ASSERT_EQ(tree->selectedItems().front()->text(0), "Bill");
        tapAt(RoadMap::saveTreeRow(1, usable()));
        ASSERT_FALSE(tree->selectedItems().isEmpty());
        ASSERT_EQ(tree->selectedItems().front()->text(0), "Taxes");
    }

    void tickDate() const {
        const QPointF at = RoadMap::saveDateBox(usable());
        auto* box = widgetAt<QCheckBox>(at);
        ASSERT_NE(box, nullptr) << "no include-date box at its position";
        if (!box->isChecked()) tapAt(at);
        ASSERT_TRUE(box->isChecked());
    }
};
