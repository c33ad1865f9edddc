/*
 * Runs the home screen over real files in a save root and checks its list, tabs, file buttons,
 * permission alerts and the way to the camera. A test first sets the permission answers in the
 * fixture's fields, then calls open(), which copies them into the deployment settings and starts
 * the shell. Clicks go through the real widgets, while recorders stand in for the system viewer
 * and the share chooser. Selecting a row takes effect only after a short wait, so tests either let
 * it run out with settle() or act within it on purpose. The log read back since open() shows
 * requests, screen views and events.
 */
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QUrl>
#include <fstream>
#include <optional>

#include "file/Explorateur.h"
#include "interfaces/screens/Landing.h"
#include "interfaces/widgets/Alert.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Panel.h"
#include "platform/Permissions.h"
#include "platform/ShareChooser.h"
#include "platform/SystemViewer.h"
#include "statiques/MaterialDesignIcons.h"
#include "statiques/Traductions.h"
#include "support/ShellFixture.h"

namespace fs = std::filesystem;

namespace {

// Initialised with the program's statics, so logToTempFolder() has run before the first test
// starts.
const auto& LOG = logToTempFolder();

// Records what would go to the system share chooser.
class RecordingChooser : public ShareChooser {
  public:
    // The vector belongs to the fixture. The factory makes a new chooser when asked for one, so
    // the paths are kept outside it.
    explicit RecordingChooser(std::vector<std::string>* shared) : shared_(shared) {}
    // Paths are appended, so several shares in one test add up. The first argument is not
    // recorded.
    void share(const std::string&, const std::vector<std::string>& paths) override {
        shared_->insert(shared_->end(), paths.begin(), paths.end());
    }

  private:
    std::vector<std::string>* shared_;
};

// Counts overlapping finds as well, since the search resumes one character after the last hit:
// "aa" is found twice in "aaa".
int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The home screen over a save root with two category folders (one nested)
// and files of several extensions, of which only "pdf" and "txt" are shown.
class LandingTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Permission answers outlive a screen, so they are reset before and after each test to
        // keep one case's grant out of the next.
        Permissions::resetForTests();
        // Seven files, of which four have a shown extension: lettre.pdf, notes.txt, edf.pdf and
        // avis.pdf. Tests on the recent tab count on these four.
        for (const char* file : {"lettre.pdf", "notes.txt", "photo.jpg", "table.csv",
                                 "Factures/edf.pdf", "Factures/scan.png", "Impots/2025/avis.pdf"}) {
            fs::create_directories((saveRoot() / file).parent_path());
            std::ofstream(saveRoot() / file) << "x";
        }
        previousViewer = SystemViewer::install([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        previousChooser =
            ShareChooser::install([this] { return std::make_unique<RecordingChooser>(&shared); });
    }
    void TearDown() override {
        // Both recorders capture this fixture, so the earlier handlers go back before it is
        // destroyed.
        SystemViewer::install(previousViewer);
        ShareChooser::install(previousChooser);
        Permissions::resetForTests();
        ShellFixture::TearDown();
    }
    // Starts the shell on the home screen, with the permission answers the
    // case chose.
    Landing* open() {
        // Starts from the current settings and replaces the four permission answers alone, which
        // keeps whatever the base fixture has set. This has to precede start() and the building of
        // the home screen, which asks at construction.
        DeploymentSettings s = Deployment::current();
        s.permission_storage_state = storageState;
        s.permission_camera_state = cameraState;
        s.permission_storage_request = storageRequest;
        s.permission_camera_request = cameraRequest;
        Deployment::set(s);
        start();
        // Main empties the log as it starts.
        log.emplace();
        // Shown after the log mark is set, so what the home screen logs while it is built is part
        // of newLog().
        root()->showScreen("Accueil");
        return current<Landing>();
    }
    // Looked up at each call and not stored, so the helpers below follow along when a test shows a
    // new home screen.
    static Landing* screen() { return current<Landing>(); }
    static QListWidget* list() { return screen()->findChild<QListWidget*>("liste"); }
    static QTabBar* tabBar() { return screen()->findChild<QTabBar*>("tabs"); }
    static Button* button(const char* name) { return screen()->findChild<Button*>(name); }
    // A button without an opacity effect counts as fully opaque, hence 1.
    static double opacity(const char* name) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button(name)->graphicsEffect());
        return effect ? effect->opacity() : 1;
    }
    static QStringList rows() {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i)
            texts << list()->item(i)->text();
        return texts;
    }
    static QString title() { return screen()->panel->title(); }

    // Needs exactly one row with this text. visualItemRect() is in viewport coordinates, so the
    // click is sent to the viewport and not to the list. Nothing scrolls here: the row must
    // already be in view. A failed assertion leaves this helper only, and the calling test runs
    // on.
    static void clickRow(const QString& text) {
        const auto found = list()->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(found.front()).center());
    }
    static void clickTab(int index) {
        QTest::mouseClick(tabBar(), Qt::LeftButton, {}, tabBar()->tabRect(index).center());
    }
    // Also waits, so a selection made before the switch has had its chance to act on the new list.
    static void showTab(int index) {
        clickTab(index);
        settle();
    }
    // The browse tab on the save root: its parent, the two categories and the
    // shown files, under the save root's path.
    void expectSaveRootListed() const {
        EXPECT_EQ(title().toStdString(), saveRoot().string());
        EXPECT_EQ(rows(), (QStringList{"..", "Factures", "Impots", "lettre.pdf", "notes.txt"}));
    }
    // Lets every pending selection wait run out.
    static void settle() { QTest::qWait(400); }
    // Works for ".." as well as for a folder's name, as both are rows of the list.
    static void enter(const QString& folder) {
        clickRow(folder);
        settle();
    }

    // Hidden alerts are skipped, since a closed one may still be a child of the screen. The order
    // is that of the screen's children, which the tests read as storage first, camera second.
    static std::vector<Alert*> alerts() {
        std::vector<Alert*> shown;
        for (Alert* alert : screen()->findChildren<Alert*>())
            if (alert->isVisible()) shown.push_back(alert);
        return shown;
    }
    static QString message(Alert* alert) { return alert->messageLabel()->text(); }
    static QString text(const char* key) { return QString::fromStdString(Traductions::texte(key)); }
    // Presses the alert's button labelled by `key` and lets its answer come.
    static void press(Alert* alert, const char* key) {
        // Buttons are matched by their translated label. If none carries it, nothing is pressed
        // and no failure is raised here, so the checks after the call must notice.
        for (QPushButton* b : alert->buttons())
            if (b->text() == text(key)) tap(b);
        QTest::qWait(20);
    }

    // Valid only after open(), which fills the optional.
    std::string newLog() const { return log->text(); }

    // Optional because the mark can only be set once the shell has started.
    std::optional<LogSince> log;
    // By default both permissions are held and any request would be granted, so a test sets just
    // the answers it wants to differ.
    std::string storageState = "0", cameraState = "0";
    std::string storageRequest = "1", cameraRequest = "1";
    std::vector<QUrl> opened;
    std::vector<std::string> shared;
    SystemViewer::Opener previousViewer;
    ShareChooser::Factory previousChooser;
};

TEST_F(LandingTest, WidgetsSitWhereTheLayoutPutsThem) {
    open();
    struct Case {
        QWidget* widget;
        QRectF expected;
    };
    // The buttons are given by their centres and turned into corners: "view" has its centre at
    // 162, 739.2, so its corner is at 162 - 27 = 135 and 739.2 - 27 = 712.2. Both rows are
    // symmetric about x = 270.
    const double fileSide = 54, barSide = 81;
    for (const Case& c : {
             Case{list(), {16.2, 96, 507.6, 576}},
             Case{tabBar(), {16.2, 0, 507.6, 96}},
             Case{button("view"), {162 - fileSide / 2, 739.2 - fileSide / 2, fileSide, fileSide}},
             Case{button("delete"), {270 - fileSide / 2, 739.2 - fileSide / 2, fileSide, fileSide}},
             Case{button("share"), {378 - fileSide / 2, 739.2 - fileSide / 2, fileSide, fileSide}},
             Case{button("parameters"), {81 - barSide / 2, 844.8 - barSide / 2, barSide, barSide}},
             Case{button("help"), {270 - barSide / 2, 844.8 - barSide / 2, barSide, barSide}},
             Case{button("camera"), {459 - barSide / 2, 844.8 - barSide / 2, barSide, barSide}},
         }) {
        ASSERT_NE(c.widget, nullptr);
        const QRectF r = Main::realGeometry(c.widget);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-6) << c.widget->objectName().toStdString();
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-6) << c.widget->objectName().toStdString();
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-6);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-6);
    }
    EXPECT_EQ(tabBar()->tabText(0), text("recent"));
    EXPECT_EQ(tabBar()->tabText(1), text("browse"));
    EXPECT_EQ(tabBar()->currentIndex(), 0);
    ASSERT_GT(list()->count(), 0);
    // 576 is the list's height, and 576 / 8.3 = 69.39 is cut to 69 pixels a row.
    EXPECT_EQ(list()->item(0)->sizeHint().height(), int(576 / 8.3));
}

TEST_F(LandingTest, RowsCarryTheAppsFolderAndFileGlyphs) {
    open();
    showTab(1);
    expectSaveRootListed();
    ASSERT_EQ(rows().size(), 5);
    const int side = int(Main::police_base.size);
    // The expected images are drawn at the size and colour the rows should use, so a wrong size or
    // tint fails as much as a wrong glyph.
    const QImage folder = MaterialDesignIcons::folder.texture(int(Config::COLOR_ICONE), side, side);
    const QImage file = MaterialDesignIcons::file.texture(int(Config::COLOR_ICONE), side, side);
    const QSize size(side, side);
    for (int i = 0; i < list()->count(); ++i) {
        // The icon keeps its pixmap premultiplied, as the display does.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        const QImage shown = list()->item(i)->icon().pixmap(size).toImage();
        // Rows 0 to 2 are "..", Factures and Impots, and the last two are files. The parent row
        // thus carries the folder glyph too.
        EXPECT_EQ(shown.convertToFormat(premultiplied),
                  (i < 3 ? folder : file).convertToFormat(premultiplied))
            << rows()[i].toStdString();
    }
}

TEST_F(LandingTest, WithBothPermissionsOnePressReachesTheCameraWithOneScreenView) {
    open();
    EXPECT_TRUE(alerts().empty());
    // Set after open(), so the home screen's own view is not counted.
    LogSince press;
    tap(button("camera"));
    ASSERT_TRUE(QTest::qWaitFor([] { return root()->shownId() == "Camera"; }, 2000));
    // Leaves time for a second, late screen view to be logged before the count.
    QTest::qWait(50);
    EXPECT_EQ(count(press.text(), "sendPageview()"), 1);
    EXPECT_EQ(views(press.text()), std::vector<std::string>{"Camera"});
    EXPECT_EQ(ScreenRoot::current_screen, "Camera");
}

// A state answer at construction: 2 and 3 ask through the alert, others grant.
class LandingStateAnswer : public LandingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LandingStateAnswer, TwoAndThreeAskAnyOtherGrants) {
    storageState = GetParam();
    const bool asks = storageState == "2" || storageState == "3";
    open();
    // The camera's state stays at its default "0", so the one alert possible here is the one for
    // storage.
    ASSERT_EQ(alerts().size(), asks ? 1u : 0u);
    if (asks) {
        EXPECT_EQ(message(alerts()[0]), text("permission_storage"));
        EXPECT_EQ(alerts()[0]->titleLabel()->text(), "/!\\");
        press(alerts()[0], "cancel");
    }
    tap(button("camera"));
    QTest::qWait(50);
    // A cancelled request leaves storage missing, so the press on the camera button does not leave
    // the home screen.
    EXPECT_EQ(root()->shownId(), asks ? "Accueil" : "Camera");
}

INSTANTIATE_TEST_SUITE_P(Answers, LandingStateAnswer, ::testing::Values("0", "1", "2", "3", "4"));

TEST_F(LandingTest, WithoutStorageEveryPressAsksForStorageAndNeverForTheCamera) {
    storageState = "2";
    cameraState = "3";
    storageRequest = "0";
    open();
    // Storage asked first, the camera's alert over it.
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(message(shown[0]), text("permission_storage"));
    EXPECT_EQ(message(shown[1]), text("permission_camera"));
    // The alert on top is closed first, then the one beneath it.
    press(shown[1], "cancel");
    press(shown[0], "cancel");
    EXPECT_TRUE(alerts().empty());

    for (int i = 0; i < 3; ++i) {
        tap(button("camera"));
        shown = alerts();
        // One alert a press, and it is about storage: as long as that is missing, the camera's
        // turn does not come, although its state "3" would ask too.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(message(shown[0]), text("permission_storage"));
        press(shown[0], i == 0 ? "ok" : "cancel");  // the first one is refused
    }
    EXPECT_NE(newLog().find("Storage denied"), std::string::npos);
    EXPECT_EQ(root()->shownId(), "Accueil");
}

TEST_F(LandingTest, CancelChangesNothingAndRequestsNothing) {
    storageState = "2";
    cameraState = "3";
    open();
    // alerts() returns a list of its own, so closing alerts does not disturb the loop.
    for (Alert* alert : alerts())
        press(alert, "cancel");
    const std::string log = newLog();
    for (const char* line : {"ask storage permission", "ask camera permission", "Storage granted",
                             "Storage denied", "Camera granted", "Camera denied"})
        EXPECT_EQ(log.find(line), std::string::npos) << line;
    // No grant was asked for, so a new home screen asks again for both.
    root()->showScreen("Accueil");
    EXPECT_EQ(alerts().size(), 2u);
}

TEST_F(LandingTest, OkAsksForItsOwnSourceAndTheCameraFollowsStorage) {
    storageState = "2";
    cameraState = "3";
    open();
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 2u);
    // The camera is cancelled and storage accepted, so a mix-up between the two sources would show
    // in the log and in the alerts that follow.
    press(shown[1], "cancel");
    press(shown[0], "ok");
    EXPECT_NE(newLog().find("ask storage permission"), std::string::npos);
    EXPECT_NE(newLog().find("Storage granted"), std::string::npos);

    // Storage allowed: the camera button now asks for the camera.
    tap(button("camera"));
    shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(message(shown[0]), text("permission_camera"));
    // The grant went to the storage source alone: a new home screen asks for
    // the camera only.
    root()->showScreen("Accueil");
    shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(message(shown[0]), text("permission_camera"));
    press(shown[0], "ok");
    EXPECT_NE(newLog().find("ask camera permission"), std::string::npos);
    tap(button("camera"));
    ASSERT_TRUE(QTest::qWaitFor([] { return root()->shownId() == "Camera"; }, 2000));
}

// A request answer: only 1 grants.
class LandingRequestAnswer : public LandingTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(LandingRequestAnswer, OnlyOneGrants) {
    // Storage stays granted by default, so the single alert is the camera's.
    cameraState = "2";
    cameraRequest = GetParam();
    const bool grants = cameraRequest == "1";
    open();
    ASSERT_EQ(alerts().size(), 1u);
    press(alerts()[0], "ok");
    EXPECT_NE(newLog().find(grants ? "Camera granted" : "Camera denied"), std::string::npos);
    tap(button("camera"));
    QTest::qWait(50);
    EXPECT_EQ(root()->shownId(), grants ? "Camera" : "Accueil");
    // A refusal is not final: the press on the camera button has asked once more.
    if (!grants) {
        EXPECT_EQ(alerts().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, LandingRequestAnswer, ::testing::Values("1", "0", "2", "-1"));

TEST_F(LandingTest, AStorageGrantRebuildsTheListFromANewBrowserShowingPdfAndTxtOnly) {
    storageState = "2";
    open();
    press(alerts()[0], "cancel");
    showTab(1);
    // Moves the old browser away from the save root, so that finding the root listed after the
    // grant points to a new one.
    enter("Factures");
    ASSERT_EQ(rows(), (QStringList{"..", "edf.pdf"}));
    // Kept as an address to compare, never to be followed: the grant replaces the object behind
    // it.
    const Explorateur* before = Main::explorer.get();

    // With storage missing, the camera button raises the storage alert, and its "ok" brings the
    // grant.
    tap(button("camera"));
    press(alerts()[0], "ok");
    EXPECT_NE(Main::explorer.get(), before);
    // The new browser starts at the save root.
    expectSaveRootListed();
    showTab(0);
    // Sorted before comparing, so the test does not depend on the order of the recent tab. The tab
    // gathers files from every depth, such as avis.pdf two folders down, and leaves out jpg, csv
    // and png.
    QStringList recent = rows();
    recent.sort();
    EXPECT_EQ(recent, (QStringList{"avis.pdf", "edf.pdf", "lettre.pdf", "notes.txt"}));
}

TEST_F(LandingTest, TheAlertLookHoldsAppWideWithTheScreenDimmedBehind) {
    storageState = "2";
    open();
    ASSERT_EQ(alerts().size(), 1u);
    Alert* alert = alerts()[0];
    const QRectF box = Main::realGeometry(alert->box());
    EXPECT_NEAR(box.x(), 54, 1e-6);
    EXPECT_NEAR(box.y(), 288, 1e-6);
    EXPECT_NEAR(box.width(), 432, 1e-6);
    EXPECT_NEAR(box.height(), 384, 1e-6);
    EXPECT_EQ(alert->titleLabel()->font().pixelSize(), 38);    // 384 / 10
    EXPECT_EQ(alert->messageLabel()->font().pixelSize(), 23);  // 384 / 17
    ASSERT_EQ(alert->buttons().size(), 2);
    const QRectF ok = Main::realGeometry(alert->buttons()[0]);
    const QRectF cancel = Main::realGeometry(alert->buttons()[1]);
    EXPECT_NEAR(ok.width(), 108, 1e-6);
    EXPECT_NEAR(ok.height(), 38.4, 1e-6);
    // The gap between the buttons is a tenth of the box's width: 432 / 10.
    EXPECT_NEAR(cancel.x() - ok.right(), 43.2, 1e-6);
    EXPECT_EQ(alert->buttons()[0]->font().pixelSize(), 15);  // 384 / 25

    // Black at 0.75 over the panel's colour, outside the box.
    const QImage shot = root()->grab().toImage();
    // x = 5 lies left of the box, which starts at 54. Black at 0.75 lets a quarter of the colour
    // through, so a channel of 200 would come out near 50; the margin of 2 takes up rounding.
    const QColor dimmed = shot.pixelColor(5, 500);
    const QColor background(QRgb(Config::COLOR_BACKGROUND));
    EXPECT_NEAR(dimmed.red(), background.red() * 0.25, 2);
    EXPECT_NEAR(dimmed.green(), background.green() * 0.25, 2);
    EXPECT_NEAR(dimmed.blue(), background.blue() * 0.25, 2);
    // Six pixels in from the box's corner at 54, 288, clear of its title and buttons.
    const QColor inside = shot.pixelColor(60, 294);
    EXPECT_EQ(inside, QColor(QRgb(Config::COLOR_BACKGROUND_2)));
}

TEST_F(LandingTest, FileButtonsAreTransparentAndInertWithoutASelection) {
    open();
    for (const char* name : {"view", "delete", "share"}) {
        EXPECT_EQ(opacity(name), 0) << name;
        // The buttons are still there at opacity 0 and receive the tap, so they themselves must do
        // nothing without a selection.
        tap(button(name));
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(shared.empty());
    EXPECT_TRUE(events(newLog()).empty());
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(LandingTest, FileButtonsAppearOnceTheSelectionWaitIsOver) {
    open();
    // Measures the real time since the click, as qWait(100) can take longer on a busy machine.
    // From 170 ms on the buttons may rightly have appeared, and the check in between is skipped.
    QElapsedTimer clock;
    clock.start();
    clickRow("lettre.pdf");
    EXPECT_EQ(opacity("view"), 0);
    QTest::qWait(100);
    if (clock.elapsed() < 170) {
        EXPECT_EQ(opacity("view"), 0) << "before the wait was over";
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return opacity("view") == 1; }, 2000));
    for (const char* name : {"delete", "share"})
        EXPECT_EQ(opacity(name), 1) << name;
}

TEST_F(LandingTest, AFolderRowIsEnteredAfterTheWaitWithNoSelectionLeft) {
    open();
    showTab(1);
    clickRow("Impots");
    // Right after the click the folder is only selected, and the title still names the save root.
    EXPECT_EQ(title().toStdString(), saveRoot().string());
    ASSERT_TRUE(QTest::qWaitFor([] { return rows() == QStringList{"..", "2025"}; }, 2000));
    EXPECT_EQ(title().toStdString(), (saveRoot() / "Impots").string());
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    // The selection is gone once the folder is entered, and after another full wait the file
    // buttons must still be hidden.
    settle();
    EXPECT_EQ(opacity("view"), 0);

    enter("2025");
    EXPECT_EQ(rows(), (QStringList{"..", "avis.pdf"}));
    enter("..");
    enter("..");
    expectSaveRootListed();
}

TEST_F(LandingTest, TheTopOfTheFileSystemHasNoParentRow) {
    open();
    showTab(1);
    // Climbs one folder a turn. The bound of 64 ends the loop if the title never becomes "/".
    for (int up = 0; up < 64 && title() != "/"; ++up)
        enter("..");
    ASSERT_EQ(title(), "/");
    EXPECT_FALSE(rows().contains(".."));
    EXPECT_FALSE(rows().isEmpty());
}

TEST_F(LandingTest, SwitchingTabsRebuildsWithNoSelection) {
    open();
    EXPECT_EQ(title(), "");
    clickRow("notes.txt");
    // Switches while the wait for notes.txt is still running. That selection must not bring up the
    // file buttons over the new list.
    showTab(1);
    EXPECT_EQ(title().toStdString(), saveRoot().string());
    EXPECT_EQ(rows().front(), "..");
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_EQ(opacity("view"), 0);
    enter("Factures");
    showTab(0);
    EXPECT_EQ(title(), "");
    EXPECT_EQ(rows().size(), 4);
    EXPECT_FALSE(rows().contains(".."));
    // Back on the browse tab, the browser's folder is listed as it is now.
    showTab(1);
    // The tab was left in Factures, yet the save root is expected here: coming back does not
    // return to the folder that was open.
    expectSaveRootListed();
}

TEST_F(LandingTest, DeleteRemovesTheFileAtOnceAndTheListNoLongerShowsIt) {
    open();
    showTab(1);
    enter("Factures");
    clickRow("edf.pdf");
    settle();
    tap(button("delete"));
    // Checked straight after the tap, with no wait and no alert: the file goes without a question.
    EXPECT_FALSE(fs::exists(saveRoot() / "Factures" / "edf.pdf"));
    EXPECT_TRUE(alerts().empty());
    // scan.png is still in the folder but has no shown extension, so the parent row is all that
    // remains.
    EXPECT_EQ(rows(), (QStringList{".."}));
    settle();
    EXPECT_EQ(opacity("delete"), 0);

    showTab(0);
    clickRow("notes.txt");
    settle();
    tap(button("delete"));
    EXPECT_FALSE(fs::exists(saveRoot() / "notes.txt"));
    EXPECT_FALSE(rows().contains("notes.txt"));
    // Four recent files less edf.pdf and notes.txt.
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(LandingTest, ViewAndShareActOnTheSelectedFile) {
    open();
    clickRow("lettre.pdf");
    settle();
    tap(button("view"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((saveRoot() / "lettre.pdf"))));

    // A new mark, so that the event list holds what the share logged and nothing from the view
    // before it.
    LogSince sharing;
    tap(button("share"));
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_TRUE(shared[0].ends_with("/lettre.pdf")) << shared[0];
    EXPECT_EQ(events(sharing.text()), std::vector<std::string>{"action/share"});
}

TEST_F(LandingTest, ViewingAFileWhoseNameIsNotUtf8OpensThatVeryFile) {
    std::ofstream(saveRoot() / "bad\xff.pdf") << "x";
    open();
    // The byte 0xFF is not valid UTF-8 and turns into a replacement character in the row's text.
    // The path cannot be rebuilt from that text, so the screen has to keep the file's own path to
    // open it.
    clickRow(QString::fromStdString("bad\xff.pdf"));
    settle();
    tap(button("view"));
    ASSERT_EQ(opened.size(), 1u);
    const QString folder =
        QUrl::fromLocalFile(QString::fromStdString(saveRoot())).toString(QUrl::FullyEncoded);
    // Compared in encoded form, where the raw byte must come out as %FF.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded).toStdString(),
              folder.toStdString() + "/bad%FF.pdf");
}

TEST_F(LandingTest, ATabShownAnewStartsAtItsTop) {
    // Enough rows to make the list scroll in both tabs. Counting from 100 gives the names equal
    // length, "page 100" to "page 139".
    for (int i = 0; i < 40; ++i)
        std::ofstream(saveRoot() / ("page " + std::to_string(100 + i) + ".pdf")) << "x";
    open();
    QScrollBar* scroll = list()->verticalScrollBar();
    const auto firstRowShown = [] {
        return list()->viewport()->rect().contains(list()->visualItemRect(list()->item(0)));
    };
    // The home screen opens on tab 0, so going to 1 and then 0 switches at each turn.
    for (int tab : {1, 0}) {
        scroll->setValue(scroll->maximum());
        // Proves that the list was really scrolled away, without which the checks after the switch
        // would show nothing.
        ASSERT_FALSE(firstRowShown());
        showTab(tab);
        // The new list must be scrollable too, or a value of 0 would be no evidence.
        ASSERT_GT(scroll->maximum(), 0);
        EXPECT_EQ(scroll->value(), 0) << "tab " << tab;
        EXPECT_TRUE(firstRowShown()) << list()->item(0)->text().toStdString();
    }
}

TEST_F(LandingTest, AFolderEnteredStartsAtItsTop) {
    // Both folders are filled: the save root so that it can be scrolled before the click, Factures
    // so that a kept scroll position would be seen after it.
    for (int i = 0; i < 40; ++i)
        for (const fs::path& folder : {saveRoot(), saveRoot() / "Factures"})
            std::ofstream(folder / ("page " + std::to_string(100 + i) + ".pdf")) << "x";
    open();
    showTab(1);
    QScrollBar* scroll = list()->verticalScrollBar();
    // The first row out of view, the folder's row still in it.
    scroll->setValue(1);
    clickRow("Factures");
    settle();
    ASSERT_EQ(title().toStdString(), (saveRoot() / "Factures").string());
    ASSERT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), 0);
}

TEST_F(LandingTest, AFolderReachedByAFileButtonBeforeItOpensIsNeverHarmed) {
    open();
    showTab(1);
    // Each button within the wait that follows the folder's selection.
    clickRow("Factures");
    tap(button("delete"));
    // The folder was the selected row when delete was pressed, and it must survive with its
    // contents.
    EXPECT_TRUE(fs::exists(saveRoot() / "Factures" / "edf.pdf"));
    // The delete rebuilt the list, so the folder is not entered.
    settle();
    EXPECT_EQ(title().toStdString(), saveRoot().string());

    clickRow("Factures");
    LogSince sharing;
    tap(button("share"));
    // A folder is not handed to the chooser, and the share does not cancel the wait: Factures is
    // entered next, which is why the test then goes back up.
    EXPECT_TRUE(shared.empty());
    settle();
    enter("..");

    clickRow("Factures");
    tap(button("view"));
    ASSERT_EQ(opened.size(), 1u);
    // View does act on a folder, passing its path to the viewer, and the folder is still entered
    // when the wait ends.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(saveRoot() / "Factures")));
    settle();
    EXPECT_EQ(title().toStdString(), (saveRoot() / "Factures").string());
}

}  // namespace

TEST_F(LandingTest, AnEmojiInANameDrawsInColourNotAsABox) {
    std::ofstream(saveRoot() / "livre \U0001F4D5.pdf") << "x";
    open();
    showTab(1);
    const auto found =
        list()->findItems(QString::fromUtf8("livre \U0001F4D5.pdf"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Grabs this row alone, so red elsewhere on the screen cannot count.
    const QImage row = list()->viewport()->grab(list()->visualItemRect(found.front())).toImage();
    // The red book glyph; a missing glyph is drawn as a box in the text colour.
    int red = 0;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x) {
            // Strong red with little green and blue: (200, 40, 40) counts, while a grey such as
            // (200, 200, 200) does not.
            const QColor c = row.pixelColor(x, y);
            if (c.red() > 160 && c.green() < 110 && c.blue() < 110) ++red;
        }
    // Asks for more than a few stray pixels, without tying the test to the exact shape of the
    // font's glyph.
    EXPECT_GT(red, 20);
}
