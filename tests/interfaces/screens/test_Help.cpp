/*
 * Taps the help screen's icons, texts and back button in a running shell and checks which
 * addresses reach the system viewer. The fixture swaps the viewer for a recorder, so a tap on a
 * link ends in a vector of URLs instead of a browser. One table of rows drives the icon tests and
 * the text tests, giving both the place to look and the outcome to expect. Locale and deployment
 * settings are set before the shell starts.
 */
#include <QLabel>
#include <QUrl>
#include <vector>

#include "interfaces/screens/Help.h"
#include "interfaces/screens/ScreenTestSupport.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Quad.h"
#include "platform/SystemViewer.h"
#include "statiques/MaterialDesignIcons.h"
#include "support/ShellFixture.h"

namespace {

// The store page as the share links carry it: only the scheme's colon encoded.
const QString STORE_IN_QUERY = "https%3A//play.google.com/store/apps/details?id=air.Orlavine";

// One row of the screen. The height finds the icon at (10, height) and the text at (20, height -
// 6.5), so the Paypal row has its icon at 10 and its text at 3.5.
struct LinkCase {
    double height;
    const Icone* glyph;
    QString english;
    // The address opened, in its encoded form, starts so.
    QString prefix;
    // And ends so (empty: anything).
    QString suffix;
};

const std::vector<LinkCase>& linkCases() {
    using MDI = MaterialDesignIcons;
    static const std::vector<LinkCase> cases = {
        {10, &MDI::paypal, "Help us via Paypal", "https://www.paypal.com/", ""},
        {25, &MDI::twitter, "Follow us on Twitter",
         "https://twitter.com/home/?status=", " " + STORE_IN_QUERY + ". @orlavine"},
        {40, &MDI::facebook, "Like our page",
         "https://www.facebook.com/sharer/sharer.php?u=", STORE_IN_QUERY},
        {55, &MDI::file, "Send anonymous feedback", "https://", ""},
        {70, &MDI::google_plus, "Visit our G+ page",
         "https://plus.google.com/share?url=", STORE_IN_QUERY},
    };
    return cases;
}

// Starts the shell on the help screen with a viewer that records instead of
// opening a browser.
class HelpScreen : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // install() hands back the opener it replaces, kept for TearDown. The recorder captures
        // this fixture, so it must not stay installed after the test.
        previous = SystemViewer::install([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        SystemViewer::install(previous);
        ShellFixture::TearDown();
    }
    // Starts the shell itself, so a test sets its locale and settings before this call.
    Help* show() {
        start();
        root()->showScreen("Help");
        return current<Help>();
    }
    static QString encoded(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

    std::vector<QUrl> opened;
    SystemViewer::Opener previous;
};

TEST_F(HelpScreen, EachIconOpensItsRowsAddressOncePerTapAndTheScreenStays) {
    DeviceLocale english("en_US.UTF-8");
    Help* help = show();
    ASSERT_NE(help, nullptr);
    // A copy, so that the comparison at the end is against the value from before the taps.
    const auto screenBefore = ScreenRoot::current_screen;
    const double width = Main::getRectangle(0, 0, 12).width();
    for (const LinkCase& row : linkCases()) {
        SCOPED_TRACE(row.english.toStdString());
        Button* icon = buttonAt(help, 10, row.height);
        ASSERT_NE(icon, nullptr);
        EXPECT_DOUBLE_EQ(Main::realGeometry(icon).width(), width);
        EXPECT_EQ(icon->quad()->texture(), row.glyph->texture());

        // Emptied per row, so the two openings counted below belong to this icon.
        opened.clear();
        tap(icon);
        tap(icon);
        ASSERT_EQ(opened.size(), 2u) << "two taps, two openings";
        EXPECT_EQ(opened[0], opened[1]);
        EXPECT_TRUE(encoded(opened[0]).startsWith(row.prefix)) << encoded(opened[0]).toStdString();
        // The suffix is written with plain spaces while the address is compared encoded: "
        // https%3A//..." is looked for as "%20https%3A//...". replace() edits in place, hence the
        // copy of the const string.
        EXPECT_TRUE(encoded(opened[0]).endsWith(QString(row.suffix).replace(" ", "%20")))
            << encoded(opened[0]).toStdString();
        EXPECT_EQ(root()->currentScreen(), help);
    }
    EXPECT_EQ(root()->shownId(), "Help");
    EXPECT_EQ(ScreenRoot::current_screen, screenBefore) << "a link is no navigation";
}

TEST_F(HelpScreen, TheAddressesAreTheDeploymentsSettings) {
    DeploymentSettings settings = Deployment::current();
    settings.help_paypal_url = "https://donate.example/orlavine";
    settings.help_feedback_url = "https://feedback.example/form?from=app";
    Deployment::set(settings);
    Help* help = show();
    // The icons at heights 10 and 55 are the Paypal and feedback rows.
    tap(buttonAt(help, 10, 10));
    tap(buttonAt(help, 10, 55));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(encoded(opened[0]), "https://donate.example/orlavine");
    EXPECT_EQ(encoded(opened[1]), "https://feedback.example/form?from=app");
}

TEST_F(HelpScreen, TheTextsAreNoLinks) {
    Help* help = show();
    for (const LinkCase& row : linkCases()) {
        QLabel* text = labelAt(help->group, 20, row.height - 6.5);
        ASSERT_NE(text, nullptr);
        tap(text);
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(root()->currentScreen(), help);
}

TEST_F(HelpScreen, BackGoesHomeAndOpensNothing) {
    Help* help = show();
    tap(buttonAt(help, 20, 88));
    EXPECT_EQ(root()->shownId(), "Accueil");
    EXPECT_TRUE(opened.empty());
}

class HelpTexts : public HelpScreen, public ::testing::WithParamInterface<const char*> {};

TEST_P(HelpTexts, ShowTheRowsTextsBesideTheirIcons) {
    DeviceLocale device(GetParam());
    Help* help = show();
    // Only its size is compared, so the origin at 0, 0 does not matter.
    const QRectF box = Main::getRectangle(0, 0, 80, 12);
    for (const LinkCase& row : linkCases()) {
        QLabel* text = labelAt(help->group, 20, row.height - 6.5);
        ASSERT_NE(text, nullptr) << row.english.toStdString();
        // The same English text is expected under both locales, so a Korean device must fall back
        // to it.
        EXPECT_EQ(text->text(), row.english);
        EXPECT_EQ(Main::realGeometry(text).size(), box.size());
        EXPECT_DOUBLE_EQ(text->property("textStyleSize").toDouble(),
                         Main::police_foncee.size * 0.6);
    }
}

// English, and a device language that the table has no texts in.
INSTANTIATE_TEST_SUITE_P(Devices, HelpTexts, ::testing::Values("en_US.UTF-8", "ko_KR.UTF-8"),
                         PrintedName());

}  // namespace
