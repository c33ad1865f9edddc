/*
 * Checks how Main turns percentages into widget geometry, text styles and window size, and that
 * its worker brings up an engine. Main keeps the stage size, styles and scale in static members,
 * so each test runs start() before it reads them or builds a widget. On the plain fixture the
 * usable screen is 540 × 960, and the expected numbers are worked out from that; two further
 * fixtures change it, one with smaller visible bounds and one with a window_size setting.
 */
#include <QCheckBox>
#include <QLabel>

#include "Main.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Quad.h"
#include "support/ShellFixture.h"

namespace {

class MainLayout : public ShellFixture {};

// Compared with a tolerance because percentages of the screen leave rounding errors in the
// doubles, as in 3 % of 540 = 16.2.
void expectRect(QRectF actual, QRectF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST_F(MainLayout, SetCoordsPlacesAndSizesInPercentOfTheUsableScreen) {
    start();
    struct Case {
        double x, y, w, h;
        QRectF expected;
    };
    // With both sizes given, 94 % of 540 is 507.6 and 65 % of 960 is 624. A height of 0 makes the
    // widget as high as it is wide (15 % of 540 = 81), and with both 0 it keeps its own 30 × 20.
    for (Case c :
         {Case{3, 8, 94, 65, {16.2, 76.8, 507.6, 624}}, Case{80, 88, 15, 0, {432, 844.8, 81, 81}},
          Case{91.5, 53, 0, 0, {494.1, 508.8, 30, 20}}}) {
        QWidget target;
        target.resize(30, 20);
        Main::setCoords(&target, c.x, c.y, c.w, c.h);
        expectRect(Main::realGeometry(&target), c.expected);
    }
}

TEST_F(MainLayout, ButtonIsASquareCentredOnItsPointWithItsTextureOverAll) {
    start();
    QWidget group;
    // The side is 15 % of the width, 81, whatever the texture's 2:1 shape. The centre is at 20 %
    // of 540 = 108 and 88 % of 960 = 844.8, so the corner lies 40.5 before each: 67.5 and 804.3.
    auto* button = Main::button_nav(QImage(100, 50, QImage::Format_ARGB32), "Accueil", 15, 20, 88);
    // From here the group owns the button and deletes it.
    button->setParent(&group);
    expectRect(Main::realGeometry(button), {67.5, 804.3, 81, 81});
    EXPECT_EQ(button->contentsMargins().left(), 8);
    EXPECT_EQ(button->quad()->geometry(), QRect(0, 0, button->width(), button->height()));
}

TEST_F(MainLayout, ImageKeepsItsTextureProportionsCentredOnItsPoint) {
    start();
    // 40 % of 540 gives a width of 216, and the 2:1 texture a height of 108; centred at (270,
    // 288), the corner is (162, 234).
    std::unique_ptr<Quad> quad(Main::image(QImage(500, 250, QImage::Format_ARGB32), 40, 50, 30));
    expectRect(Main::realGeometry(quad.get()), {162, 234, 216, 108});
}

TEST_F(MainLayout, TextStylesTakeTheWindowHeightOverTwentyFive) {
    start();
    EXPECT_DOUBLE_EQ(Main::police_base.size, 38.4);
    EXPECT_EQ(Main::police_base.color, QColor(0xC3C3C3));
    EXPECT_EQ(Main::police_claire.color, QColor(0xE2F2FC));
    EXPECT_EQ(Main::police_foncee.color, QColor(0x0C2936));
    std::unique_ptr<QLabel> label(Main::label("x", 0.6, 0, 0, 10, 10));
    // 0.6 of the base size: 0.6 × 38.4 = 23.04.
    EXPECT_DOUBLE_EQ(label->property("textStyleSize").toDouble(), 23.04);
    EXPECT_DOUBLE_EQ(Main::scale, 1.08);
}

TEST_F(MainLayout, CheckerStartsInItsStateAndReportsChanges) {
    start();
    std::vector<bool> seen;
    std::unique_ptr<QCheckBox> box(Main::checker(
        true, [&](bool on) { seen.push_back(on); }, 1, 4, 7, 6, 6));
    EXPECT_TRUE(box->isChecked());
    box->click();
    // Only the click is reported; starting checked makes no call.
    EXPECT_EQ(seen, std::vector<bool>{false});
}

class MainVisibleBounds : public ShellFixture {
  protected:
    void SetUp() override {
        visibleBounds = {0, 0, 540, 900};
        ShellFixture::SetUp();
    }
};

TEST_F(MainVisibleBounds, UsableSizeIsTakenPerAxisAndFixedAtTheFirstResize) {
    start();
    EXPECT_EQ(Main::_stageWidth, 540);
    EXPECT_EQ(Main::_stageHeight, 900);
    window->setFixedSize(960, 540);  // the device turned
    QCoreApplication::processEvents();
    EXPECT_EQ(Main::_stageWidth, 540);
    EXPECT_EQ(Main::_stageHeight, 900);
    // The text size follows the whole window, 960 / 25, not the 900 visible rows, which would give
    // 36.
    EXPECT_DOUBLE_EQ(Main::police_base.size, 38.4);
    EXPECT_DOUBLE_EQ(Main::scale, 1.08);
}

// A size that the screen shrinks to a sliver gave a window that was never
// shown, or a stage 0 wide: a black screen with no word of why.
struct WindowSizeCase {
    const char* setting;
    QSize window;  // empty: the default's, fitted to the screen
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case as its setting
// instead of its bytes.
void PrintTo(const WindowSizeCase& c, std::ostream* os) {
    *os << c.setting;
}

class MainWindowSize : public ShellFixture, public ::testing::WithParamInterface<WindowSizeCase> {
  protected:
    void SetUp() override {
        fullScreen = {};  // the screen itself fits the window
        ShellFixture::SetUp();
    }
    void adjust(DeploymentSettings& settings) override {
        settings.window_size = GetParam().setting;
    }
};

TEST_P(MainWindowSize, TooSmallOnceFittedToTheScreenLeavesTheDefaultAndSaysWhy) {
    const WindowSizeCase c = GetParam();
    ::testing::internal::CaptureStderr();
    // The refusal is written while starting, so the capture must already be on.
    start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    const bool refused = c.window.isEmpty();
    const QSize expected = refused ? DeviceWindow::fullScreenSize({540, 960}) : c.window;
    EXPECT_EQ(window->size(), expected);
    EXPECT_EQ(Main::_stageWidth, expected.width());
    EXPECT_EQ(Main::_stageHeight, expected.height());
    // The message must quote a refused setting and must not appear for an accepted one.
    EXPECT_EQ(said.find("window_size \"" + std::string(c.setting) + "\"") != std::string::npos,
              refused)
        << said;
}

// The last three pin the limit: 89 is refused as a width and as a height, 90 is still accepted as
// a width.
INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowSize,
                         ::testing::Values(WindowSizeCase{"99999x1", {}},
                                           WindowSizeCase{"1x99999", {}},
                                           WindowSizeCase{"89x400", {}},
                                           WindowSizeCase{"400x89", {}},
                                           WindowSizeCase{"90x400", {90, 400}}),
                         [](const auto& info) { return std::string("w") + info.param.setting; });

TEST_F(MainLayout, WorkerRunsHalfASecondAfterStartWithAnEngineForTheSaveRoot) {
    start();
    waitForWorker();
    EXPECT_NE(Main::tesseract, nullptr);
    // Compared as text, so the trailing slash counts.
    EXPECT_EQ(Main::tesseract_datapath, saveRoot().string() + "/");
}

}  // namespace
