/*
 * Checks how shared paths are turned back into real files and how the desktop chooser shows them.
 * Resolving is tested alone, on a table of paths. The chooser tests replace the system viewer with
 * a recorder, call share, and let the Qt event loop run, since both the opening of folders and the
 * status report happen after share returns. Closing or destroying the chooser in between decides
 * which of the two still happens.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <fstream>

#include "platform/Device.h"
#include "platform/ShareChooser.h"
#include "platform/SystemViewer.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// No session bus, so the desktop chooser takes its folder-opening road and no
// real file manager ever opens. Set before the Qt application is made.
const bool NO_SESSION_BUS =
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orlavine-test-bus", 1) == 0;

// Missing parent folders are created, and the path is returned so that a call can stand inside a
// list of shared files.
fs::path makeFile(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file;
}

TEST(ShareChooserResolve, FindsTheVeryFileBehindASharedPath) {
    TempDir dir;
    const auto plain = makeFile(dir / "docs" / "a.pdf");
    const auto phone = makeFile(dir / "card" / "Scanned" / "b.pdf");
    const std::string app = "/opt/orlavine";
    const std::string card = (dir / "card").string();
    struct Case {
        std::string shared;
        std::string applicationFolder;
        std::optional<fs::path> file;
    };
    // The application folder is cut off the front and the rest must name a file, either as it
    // stands or under card: /opt/orlavine/Scanned/b.pdf is found as card/Scanned/b.pdf. The cut
    // counts only at a folder boundary, so /opt/orlavine-old does not match, and a relative path
    // gives nothing.
    const Case cases[] = {
        {app + plain.string(), app, plain},
        {app + "/Scanned/b.pdf", app, phone},
        {plain.string(), "", plain},
        {plain.string(), app, plain},
        {"/opt/orlavine-old" + plain.string(), app, std::nullopt},
        {app + "/Scanned/none.pdf", app, std::nullopt},
        {"Scanned/b.pdf", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShareChooser::resolve(c.shared, c.applicationFolder, card), c.file) << c.shared;
    }
}

class DesktopChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The recorder captures this fixture, so TearDown must put the previous opener back before
        // the fixture is destroyed.
        previous = SystemViewer::install([this](const QUrl& url) {
            opened.push_back(url);
            return viewerWorks;
        });
        chooser->onStatus([this](const std::string& status) { statuses.push_back(status); });
    }
    void TearDown() override { SystemViewer::install(previous); }

    // An absolute path is appended to the application folder as it is; its leading slash serves as
    // the separator.
    static std::string handed(const fs::path& file) {
        return Device::applicationDirectory() + file.string();
    }
    bool waitForStatus() {
        return QTest::qWaitFor([this] { return !statuses.empty(); }, 2000);
    }

    TempDir dir;
    std::unique_ptr<ShareChooser> chooser = ShareChooser::open();
    std::vector<std::string> statuses;
    std::vector<QUrl> opened;
    bool viewerWorks = true;
    SystemViewer::Opener previous;
};

TEST_F(DesktopChooserTest, ShowsTheFoldersOfTheFilesThenReportsReturned) {
    const auto a = makeFile(dir / "one" / "a.pdf");
    const auto b = makeFile(dir / "one" / "b.pdf");
    const auto c = makeFile(dir / "two words" / "c.jpg");
    chooser->share("Share files :", {handed(a), handed(b), handed(c)});
    EXPECT_TRUE(statuses.empty()) << "reported from inside share()";

    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(statuses, std::vector<std::string>{"RETURNED"});
    // Three files lie in two folders, and each folder is opened once, in the order of its first
    // file.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (dir / "one").string());
    // Comparing local paths avoids the URL's encoding, where the space may appear as %20.
    EXPECT_EQ(opened[1].toLocalFile().toStdString(), (dir / "two words").string());
}

TEST_F(DesktopChooserTest, ReportsErrorForAMissingFileOrAViewerThatFails) {
    chooser->share("Share files :", {handed(dir / "missing.pdf")});
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(statuses, std::vector<std::string>{"ERROR"});
    EXPECT_TRUE(opened.empty());

    // Without this the next wait would return at once on the old ERROR.
    statuses.clear();
    viewerWorks = false;
    chooser->share("Share files :", {handed(makeFile(dir / "a.pdf"))});
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(statuses, std::vector<std::string>{"ERROR"});
}

TEST_F(DesktopChooserTest, AClosedConnectionReportsNothing) {
    chooser->share("Share files :", {handed(makeFile(dir / "a.pdf"))});
    // No event loop has run since share, so the close comes before the chooser's queued step.
    chooser->close();
    // The folder still opens; its report, made in the same step, is dropped.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !opened.empty(); }, 2000));
    EXPECT_TRUE(statuses.empty());
}

TEST_F(DesktopChooserTest, AConnectionGoneBeforeItsReportLeavesNoCallBehind) {
    chooser->share("Share files :", {handed(makeFile(dir / "a.pdf"))});
    chooser.reset();
    // Calls queued later run later: once this one has run, the chooser's
    // own step would have run too.
    bool after = false;
    QTimer::singleShot(0, [&after] { after = true; });
    ASSERT_TRUE(QTest::qWaitFor([&after] { return after; }, 2000));
    EXPECT_TRUE(statuses.empty());
    // Unlike a close, destruction cancels the whole step: no folder opens either.
    EXPECT_TRUE(opened.empty());
}

}  // namespace
