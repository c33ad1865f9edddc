#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "road/RoadFixture.h"

namespace fs = std::filesystem;

namespace {

const auto* const LOG = &logToTempFolder();

#ifdef ORLAVINE_APP
const char* const APP = ORLAVINE_APP;
#else
const char* const APP = nullptr;
#endif

const QSizeF WINDOW{540, 960};

// Spins the caller's event loop (the analytics server's answers do not need
// it, but the in-process reference run's leftovers may) until `done`.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(50);
    }
    return true;
}

// An X server of its own on the first free display number.
class VirtualDisplay {
  public:
    bool start() {
        for (int n = 71; n < 140; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            name_ = ":" + QString::number(n);
            server_.start("Xvfb", {name_, "-screen", "0", "600x1000x24", "-nolisten", "tcp"});
            if (!server_.waitForStarted(5000)) return false;
            if (waitFor([&] { return fs::exists(socket) || server_.state() != QProcess::Running; },
                        10000) &&
                server_.state() == QProcess::Running)
                return true;
            server_.waitForFinished(1000);
        }
        return false;
    }
    ~VirtualDisplay() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(1000);
    }
    const QString& name() const { return name_; }

  private:
    QProcess server_;
    QString name_;
};

// The built program in the virtual display, driven as a user would: the
// pointer moved and clicked by xdotool at the layout's percentages, keys
// typed, each screen photographed with ImageMagick's import.
class RoadWindow : public RoadFixture {
  protected:
    void SetUp() override {
        hits.route("/collect", HttpTestServer::Route(""));
        RoadFixture::SetUp();
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000)) app.kill();
            app.waitForFinished(1000);
        }
        RoadFixture::TearDown();
    }

    fs::path windowRoot() const { return dir / "window" / "Scanned"; }
    fs::path shots() const { return fs::path(ORLAVINE_TEST_OUTPUT) / "road-window"; }

    // A tool of the X display, run on the virtual one.
    RoadChecks::Output tool(const QString& program, const QStringList& arguments) const {
        return RoadChecks::runTool("env",
                                   QStringList{"DISPLAY=" + display.name(), program} + arguments);
    }

    // The program's settings: every path in the case's folder, hits to the
    // case's analytics server, the phone-shaped window.
    void writeDeployment() const {
        nlohmann::json settings = {{"save_root", windowRoot().string()},
                                   {"collect_url", hits.url("/collect")},
                                   {"trace_file", (dir / "window" / "trace.log").string()},
                                   {"window_size", "540x960"},
                                   {"camera_still", "true"}};
        // Qt puts the config folder of an app with an organisation one level down.
        for (const fs::path& folder :
             {dir / "config" / "Orlavine", dir / "config" / "Orlavine" / "Orlavine"}) {
            fs::create_directories(folder);
            std::ofstream(folder / "orlavine.json") << settings.dump(2);
        }
    }

    void launch() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", QString::fromStdString((dir / "home").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
        fs::create_directories(dir / "home");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(APP, {});
        ASSERT_TRUE(app.waitForStarted(10000)) << APP;
        RoadChecks::Output found =
            tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Orlavine"});
        ASSERT_EQ(found.code, 0) << found.text << app.readAll().toStdString();
        windowId = QString::fromStdString(found.text).split('\n', Qt::SkipEmptyParts).value(0);
    }

    void click(QPointF percent) const {
        const QPointF at = RoadMap::inWindow(percent, WINDOW);
        RoadChecks::Output out =
            tool("xdotool", {"mousemove", "--window", windowId, QString::number(int(at.x())),
                             QString::number(int(at.y())), "click", "1"});
        EXPECT_EQ(out.code, 0) << out.text;
    }

    void type(const std::string& text) const {
        RoadChecks::Output out =
            tool("xdotool", {"type", "--delay", "60", QString::fromStdString(text)});
        EXPECT_EQ(out.code, 0) << out.text;
    }

    QImage shot(const std::string& name) const {
        fs::create_directories(shots());
        const fs::path file = shots() / (name + ".png");
        RoadChecks::Output out =
            tool("import", {"-window", windowId, QString::fromStdString(file.string())});
        EXPECT_EQ(out.code, 0) << out.text;
        return QImage(QString::fromStdString(file.string()));
    }

    // Waits for the screen view that names `screen` as the next one, then
    // for the cube to finish turning.
    void waitForView(const std::string& screen) {
        ++views;
        ASSERT_TRUE(waitFor(
            [&] {
                auto seen = RoadChecks::screenViews(hits);
                return int(seen.size()) >= views && seen[size_t(views - 1)] == screen;
            },
            20000))
            << "the window did not reach \"" << screen << "\"";
        QTest::qWait(1500);
    }

    // Photographs the window until `wanted` holds for a shot, and keeps that one.
    QImage shotUntil(const std::string& name, const std::function<bool(const QImage&)>& wanted) {
        QImage image;
        waitFor([&] { return wanted(image = shot(name)); }, 15000);
        return image;
    }

    static int pixelsNear(const QImage& image, QRgb colour, int tolerance) {
        int n = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb p = image.pixel(x, y);
                n += std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                     std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                     std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
            }
        return n;
    }

    VirtualDisplay display;
    // The window's own analytics server, apart from the in-process run's.
    HttpTestServer hits;
    QProcess app;
    QString windowId;
    int views = 0;
};

TEST_F(RoadWindow, TheBuiltProgramFilesThePageInARealWindow) {
    if (!APP) GTEST_SKIP() << "the program is not built";
    for (const char* needed : {"Xvfb", "xdotool", "import"})
        if (!RoadChecks::haveTool(needed)) GTEST_SKIP() << needed << " is not installed";

    // The page the in-process road files from the same photo, for comparison;
    // its settings, with the date box cleared, start the window's run.
    ASSERT_NO_FATAL_FAILURE(startToHome());
    Filed reference;
    ASSERT_NO_FATAL_FAILURE(fileOneDocument("reference", reference));
    stop();
    nlohmann::json params = nlohmann::json::parse(readText(saveRoot() / "params.json"));
    params["include_date"] = false;
    fs::create_directories(windowRoot());
    std::ofstream(windowRoot() / "params.json") << params.dump();

    ASSERT_TRUE(display.start()) << "no virtual display";
    writeDeployment();
    ASSERT_NO_FATAL_FAILURE(launch());
    shot("01-splash");

    ASSERT_NO_FATAL_FAILURE(waitForView("Accueil"));
    shot("02-home");
    click(RoadMap::HOME_CAMERA);
    ASSERT_NO_FATAL_FAILURE(waitForView("Camera"));
    // The outline's sides are drawn in 0x8080FF.
    QImage camera =
        shotUntil("03-camera", [](const QImage& i) { return pixelsNear(i, 0x8080FF, 8) > 50; });
    EXPECT_GT(pixelsNear(camera, 0x8080FF, 8), 50) << "no page outline on the camera screen";

    click(RoadMap::FORWARD);
    ASSERT_NO_FATAL_FAILURE(waitForView("Resize"));
    // The corners and candidates are green dots.
    QImage corners = shotUntil("04-corner-adjustment",
                               [](const QImage& i) { return pixelsNear(i, 0x00FF00, 8) > 20; });
    EXPECT_GT(pixelsNear(corners, 0x00FF00, 8), 20) << "no corners drawn";
    QTest::qWait(500);
    click(RoadMap::FORWARD);
    ASSERT_NO_FATAL_FAILURE(waitForView("Process"));
    shot("05-processing");

    click(RoadMap::FORWARD);
    ASSERT_NO_FATAL_FAILURE(waitForView("Save"));
    click(RoadMap::SAVE_PENCIL);
    ASSERT_NO_FATAL_FAILURE(waitForView("Edit categories"));
    shot("06-category-editor");
    click(RoadMap::BACK);
    ASSERT_NO_FATAL_FAILURE(waitForView("Save"));
    const QDate day = QDate::currentDate();

    click(RoadMap::SAVE_NAME);
    QTest::qWait(800);  // the field selects its whole text 450 ms after a tap
    // An emoji shows that names draw in colour, not as boxes.
    const std::string name = "road window \U0001F4D5";
    type(name);
    click(RoadMap::saveTreeRow(0, WINDOW));
    QTest::qWait(600);
    click(RoadMap::saveTreeRow(1, WINDOW));
    QTest::qWait(300);
    click(RoadMap::saveDateBox(WINDOW));
    ASSERT_TRUE(waitFor([&] { return fs::exists(windowRoot() / "temp.pdf"); }, 20000))
        << "the worker wrote no working file";
    QTest::qWait(1500);  // the save screen looks for it once a second
    shot("07-save");

    const fs::path pdf = windowRoot() / "Bill" / "Taxes" /
                         (day.toString("yyyy_MM_dd").toStdString() + " " + name + ".pdf");
    // The save button comes with the screen's next look for the working file.
    ASSERT_TRUE(waitFor(
        [&] {
            click(RoadMap::FORWARD);
            return waitFor([&] { return fs::exists(pdf); }, 1000);
        },
        15000))
        << "nothing filed at " << pdf;
    ASSERT_NO_FATAL_FAILURE(waitForView("Accueil"));
    shot("08-home-filed");

    click(RoadMap::HOME_OCR);
    ASSERT_NO_FATAL_FAILURE(waitForView("OCR Parameters"));
    shot("09-ocr-languages");
    click(RoadMap::BACK);
    ASSERT_NO_FATAL_FAILURE(waitForView("Accueil"));
    click(RoadMap::HOME_HELP);
    ASSERT_NO_FATAL_FAILURE(waitForView("Help"));
    shot("10-help");

    RoadChecks::expectQpdfAccepts(pdf);
    RoadChecks::expectOneImageOfThePage(pdf, reference.page);
    EXPECT_FALSE(fs::exists(windowRoot() / "temp.pdf"));
    EXPECT_EQ(
        nlohmann::json::parse(readText(windowRoot() / "params.json")).value("file_save_name", ""),
        name);
    EXPECT_TRUE(RoadChecks::sawSaveEvent(hits, "Bill/Taxes/"));
    EXPECT_EQ(RoadChecks::screenViews(hits),
              (std::vector<std::string>{"Accueil", "Camera", "Resize", "Process", "Save",
                                        "Edit categories", "Save", "Accueil", "OCR Parameters",
                                        "Accueil", "Help"}));
}

}  // namespace
