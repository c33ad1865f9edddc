/*
 * Drives the OCR language screen inside a running shell and checks its ticks, its two counts, the
 * language files on disk and the requests a local HTTP server receives. A test plants files with
 * install(), calls show() to open the screen, and taps boxes through toggle(). The button at (80,
 * 88) applies the changes and the one at (20, 88) leaves without applying. Files must be planted
 * before the shell starts, because the ticks follow Config::ocr_languages() and not a fresh look
 * at the disk.
 */
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/screens/Parameters.h"
#include "interfaces/screens/ScreenTestSupport.h"
#include "interfaces/widgets/Button.h"
#include "support/HttpTestServer.h"
#include "support/ShellFixture.h"

namespace {

namespace fs = std::filesystem;
using Codes = std::vector<std::string>;
using namespace std::chrono_literals;

const QString INSTALL = "package(s) will be installed";
const QString DELETE = "package(s) will be deleted";

// The shell on an English device, with language data served by a local
// server and some languages already installed before start-up.
class ParametersScreen : public ShellFixture {
  protected:
    void adjust(DeploymentSettings& settings) override {
        settings.tessdata_url = server.baseUrl() + "/";
    }
    fs::path installed(const std::string& code) const {
        return saveRoot() / "tessdata" / (code + ".traineddata");
    }
    void install(const Codes& codes) const {
        for (const std::string& code : codes) {
            fs::create_directories(installed(code).parent_path());
            std::ofstream(installed(code)) << code << " data";
        }
    }
    Parameters* show() {
        // Starts the shell on the first call alone, so a test may start it earlier to change
        // Config, or call show() again for a second visit in the same shell.
        if (!ScreenRoot::instance()) start();
        root()->showScreen("OCR Parameters");
        return current<Parameters>();
    }
    static QCheckBox* box(Parameters* screen, const std::string& code) {
        return screen->findChild<QCheckBox*>(QString::fromStdString(code));
    }
    // Scrolls the row into view and taps its box, as a user would.
    static void toggle(Parameters* screen, const std::string& code) {
        QCheckBox* target = box(screen, code);
        ASSERT_NE(target, nullptr) << code;
        // The list is taller than its viewport, so a box such as the last one may lie outside it,
        // where a tap would not land.
        screen->findChild<QScrollArea*>("languageList")->ensureWidgetVisible(target);
        tap(target);
    }
    static QString installCount(Parameters* screen) {
        return screen->findChild<QLabel*>("info_zone_ins")->text();
    }
    static QString deleteCount(Parameters* screen) {
        return screen->findChild<QLabel*>("info_zone_del")->text();
    }
    static Codes selected(Parameters* screen) {
        Codes codes;
        for (QCheckBox* b : screen->findChildren<QCheckBox*>())
            if (b->isChecked()) codes.push_back(b->objectName().toStdString());
        return codes;
    }
    // Works on its own copy, so Config's list stays as it was. Sorting has to come first because
    // std::unique drops neighbouring repeats only: {"eng", "fra", "eng"} becomes {"eng", "fra"}.
    static Codes sorted(Codes codes) {
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        return codes;
    }
    Codes requested() const {
        Codes targets;
        for (const auto& request : server.requests())
            targets.push_back(request.target);
        return targets;
    }

    // GoogleTest builds the fixture's members before SetUp() and destroys them after TearDown(),
    // so the locale and the server are in place during both.
    DeviceLocale english{"en_US.UTF-8"};
    HttpTestServer server;
};

TEST_F(ParametersScreen, ListsEveryLanguageInAScrollingListTickedWhenInstalled) {
    install({"eng", "fra"});
    Parameters* screen = show();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(selected(screen), (Codes{"eng", "fra"}));

    auto* list = screen->findChild<QScrollArea*>("languageList");
    const QRectF listBox = Main::getRectangle(3, 8, 94, 65);
    EXPECT_EQ(Main::realGeometry(list), listBox);
    EXPECT_GT(list->widget()->height(), list->viewport()->height()) << "the rows scroll";

    const auto& table = Parameters::languages_options;
    ASSERT_EQ(table.size(), 21u);
    // The first row, one midway and the last check the pitch of 7: box tops at 1, 64 and 141, the
    // last far beyond the list's height of 65. The size assertion above keeps index 20 in range.
    for (std::size_t i : {std::size_t(0), std::size_t(9), std::size_t(20)}) {
        SCOPED_TRACE(table[i].code);
        QCheckBox* b = box(screen, table[i].code);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentWidget(), list->widget());
        EXPECT_EQ(Main::realGeometry(b), Main::getRectangle(4, 7.0 * double(i) + 1, 6, 6));
        auto names = list->widget()->findChildren<QLabel*>();
        auto name = std::find_if(names.begin(), names.end(), [&](QLabel* l) {
            return l->text() == QString::fromStdString(table[i].name);
        });
        ASSERT_NE(name, names.end());
        EXPECT_EQ(Main::realGeometry(*name), Main::getRectangle(14, 7.0 * double(i) - 1, 70, 9));
        EXPECT_LE(QFontMetricsF((*name)->font()).horizontalAdvance((*name)->text()),
                  (*name)->width())
            << "the name is not cut off";
    }
    // The whole box is drawn, its border included, within its area: across
    // its middle, the right border is there as the left one is.
    const QImage drawn = box(screen, "eng")->grab().toImage();
    // A QColor built from a QRgb is opaque whatever its alpha bits hold, so it can equal a fully
    // drawn pixel.
    const QColor border(QRgb(Config::COLOR_TXT_DARK));
    std::vector<int> leftBorder;
    for (int y = 0; y < drawn.height(); ++y)
        if (drawn.pixelColor(0, y) == border) leftBorder.push_back(y);
    // Guards the index below. The middle entry of the rows found is used because it lies away from
    // the ends of the border, where the corners are.
    ASSERT_FALSE(leftBorder.empty());
    const int middle = leftBorder[leftBorder.size() / 2];
    EXPECT_EQ(drawn.pixelColor(drawn.width() - 1, middle), border) << "the right border is cut off";

    list->ensureWidgetVisible(box(screen, table.back().code));
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

TEST_F(ParametersScreen, TheCountsLieClearOfTheButtons) {
    Parameters* screen = show();
    const QRectF list = Main::realGeometry(screen->findChild<QScrollArea*>("languageList"));
    for (const char* name : {"info_zone_ins", "info_zone_del"}) {
        const QRectF count = Main::realGeometry(screen->findChild<QLabel*>(name));
        EXPECT_FALSE(count.intersects(list)) << name;
        for (Button* button : screen->findChildren<Button*>())
            EXPECT_FALSE(count.intersects(Main::realGeometry(button))) << name;
    }
}

// The taps are toggles made in order, so a code listed twice ends as it began. The last two fields
// are the labels' whole texts afterwards, empty for a blank label.
struct CountCase {
    const char* what;
    Codes installed;
    Codes taps;
    QString install;
    QString remove;
};
void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.what;
}

class ParametersCounts : public ParametersScreen,
                         public ::testing::WithParamInterface<CountCase> {};

TEST_P(ParametersCounts, FollowTheTicks) {
    const CountCase& c = GetParam();
    install(c.installed);
    Parameters* screen = show();
    EXPECT_EQ(installCount(screen), "") << "blank before any change";
    EXPECT_EQ(deleteCount(screen), "");
    for (const std::string& code : c.taps)
        toggle(screen, code);
    EXPECT_EQ(installCount(screen), c.install);
    EXPECT_EQ(deleteCount(screen), c.remove);
}

// The counts compare the final ticks with the installed languages, not the number of taps. In
// "both ways" jpn and ara are new while eng and fra are cleared, so four taps give 2 and 2; in the
// first two cases the two taps cancel out.
INSTANTIATE_TEST_SUITE_P(
    Choices, ParametersCounts,
    ::testing::Values(CountCase{"select then clear", {"eng"}, {"deu", "deu"}, "", ""},
                      CountCase{"clear then select", {"eng"}, {"eng", "eng"}, "", ""},
                      CountCase{"two new", {"eng"}, {"deu", "tha"}, "2 " + INSTALL, ""},
                      CountCase{"one cleared", {"eng", "fra"}, {"fra"}, "", "1 " + DELETE},
                      CountCase{"both ways",
                                {"eng", "fra"},
                                {"jpn", "eng", "fra", "ara"},
                                "2 " + INSTALL,
                                "2 " + DELETE}),
    PrintedName());

TEST_F(ParametersScreen, DownloadWithNothingChangedRemovesNothingAndFetchesNothing) {
    install({"eng", "fra"});
    Parameters* screen = show();
    tap(buttonAt(screen, 80, 88));
    EXPECT_EQ(root()->shownId(), "Accueil");
    EXPECT_TRUE(fs::exists(installed("eng")));
    EXPECT_TRUE(fs::exists(installed("fra")));
    // Lets the event loop run for a moment, so that a request, had one been queued, could reach
    // the server before the check.
    QTest::qWait(50);
    EXPECT_TRUE(requested().empty()) << "each queued code is skipped, its file being present";
    EXPECT_EQ(sorted(Config::ocr_languages()), (Codes{"eng", "fra"}));
}

TEST_F(ParametersScreen, DownloadRemovesTheClearedAndFetchesTheNew) {
    install({"eng", "fra"});
    server.route("/deu.traineddata", HttpTestServer::Route(readText(DEBIAN_ENG)));
    Parameters* screen = show();
    toggle(screen, "fra");
    toggle(screen, "deu");
    tap(buttonAt(screen, 80, 88));
    EXPECT_EQ(root()->shownId(), "Accueil");
    EXPECT_FALSE(fs::exists(installed("fra")));
    // The download goes on after the screen has closed, so the file is polled for. The requests
    // then show that eng, already on disk, was not fetched again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(installed("deu")); }, 10000));
    EXPECT_EQ(requested(), Codes{"/deu.traineddata"});
    EXPECT_EQ(sorted(Config::ocr_languages()), (Codes{"deu", "eng"}));
}

TEST_F(ParametersScreen, BackAppliesNothing) {
    install({"eng"});
    Parameters* screen = show();
    toggle(screen, "eng");
    toggle(screen, "deu");
    tap(buttonAt(screen, 20, 88));
    EXPECT_EQ(root()->shownId(), "Accueil");
    QTest::qWait(50);
    EXPECT_TRUE(fs::exists(installed("eng")));
    EXPECT_TRUE(requested().empty());

    EXPECT_EQ(selected(show()), Codes{"eng"}) << "a new visit starts from what is installed";
}

TEST_F(ParametersScreen, ACodeInstalledTwiceIsOneLanguage) {
    install({"eng", "fra"});
    // The shell starts before the push, so that the repeat is added to the list it has already
    // filled from disk.
    start();
    Config::ocr_languages().push_back("eng");  // as the queue can leave it until the next start
    Parameters* screen = show();
    EXPECT_EQ(selected(screen), (Codes{"eng", "fra"}));
    toggle(screen, "eng");
    // One box stands for both entries, so the count is 1, and applying has to drop both: one left
    // behind would still show after sorted().
    EXPECT_EQ(deleteCount(screen), "1 " + DELETE);
    EXPECT_EQ(installCount(screen), "");
    tap(buttonAt(screen, 80, 88));
    EXPECT_FALSE(fs::exists(installed("eng")));
    EXPECT_EQ(sorted(Config::ocr_languages()), Codes{"fra"});
}

TEST_F(ParametersScreen, ClearingALanguageBeingDownloadedLeavesItsDownloadGoing) {
    const std::string body = readText(DEBIAN_ENG);
    // Sending the body in chunks stretches the download, so that it is still under way when the
    // box is cleared and the button tapped.
    server.route("/kor.traineddata", HttpTestServer::Route(body).inChunks(200000, 10ms));
    start();
    Config::download_packages({"kor"});
    Parameters* screen = show();
    EXPECT_EQ(selected(screen), Codes{"kor"}) << "a started download counts as installed";
    toggle(screen, "kor");
    EXPECT_EQ(deleteCount(screen), "1 " + DELETE);
    tap(buttonAt(screen, 80, 88));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(installed("kor")); }, 10000));
    // Existence alone would not show a complete file. The size is compared at once, so the file
    // must appear under its final name only when whole.
    EXPECT_EQ(fs::file_size(installed("kor")), body.size());
    EXPECT_EQ(Config::ocr_languages(), Codes{"kor"});
}

TEST_F(ParametersScreen, AFileThatCannotBeDeletedIsKeptAndLogged) {
    install({"fra"});
    // A folder with content under the file's name: no removal can take it.
    fs::create_directories(installed("eng") / "held");
    Parameters* screen = show();
    ASSERT_TRUE(box(screen, "eng")->isChecked());
    toggle(screen, "eng");
    // A second language is cleared too, to show that one failed removal does not stop the other;
    // the one that could not go also stays in the configured list.
    toggle(screen, "fra");
    tap(buttonAt(screen, 80, 88));
    EXPECT_EQ(root()->shownId(), "Accueil");
    EXPECT_TRUE(fs::exists(installed("eng")));
    EXPECT_FALSE(fs::exists(installed("fra")));
    EXPECT_NE(newLog().find("can't delete package eng"), std::string::npos) << newLog();
    EXPECT_EQ(sorted(Config::ocr_languages()), (Codes{"eng"}));
}

TEST_F(ParametersScreen, ATapOnANameChangesItsBox) {
    Parameters* screen = show();
    QCheckBox* target = box(screen, "spa");
    auto names = screen->findChildren<QLabel*>();
    // A label's buddy ties it to its box, which identifies the row's name without knowing its
    // text. No language is installed here, so ticking spa counts as one to install.
    auto name =
        std::find_if(names.begin(), names.end(), [&](QLabel* l) { return l->buddy() == target; });
    ASSERT_NE(name, names.end());
    tap(*name);
    EXPECT_TRUE(target->isChecked());
    EXPECT_EQ(installCount(screen), "1 " + INSTALL);
}

}  // namespace
