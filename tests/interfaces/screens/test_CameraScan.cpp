/*
 * Drives the camera screen inside the shell, with a still photo standing in for a live camera, and
 * checks the outline it finds, the shutter, leaving and coming back, and the layout. Pictures and
 * outlines arrive while the event loop runs, so the tests wait with QTest::qWaitFor before they
 * judge them. A shutter tap with a picture present fills Main::photo and leads to the Resize
 * screen. A screen change may destroy the old screen, so cameras and buttons needed after a tap
 * are held in a QPointer.
 */
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "RTScanner.h"
#include "interfaces/screens/CameraScan.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Quad.h"
#include "interfaces/widgets/TurnedContainer.h"
#include "interfaces/widgets/VectorCanvas.h"
#include "platform/Camera.h"
#include "support/SamplePage.h"
#include "support/ShellFixture.h"

namespace {

// The camera screen on the still camera and its default sample page photo.
class CameraScanTest : public ShellFixture {
  protected:
    void adjust(DeploymentSettings& settings) override { settings.camera_still = "true"; }

    // Call start() first, and treat the returned screen as valid only until another one is shown.
    CameraScan* showCamera() {
        root()->showScreen("Camera");
        return current<CameraScan>();
    }
    static Button* button(CameraScan* screen, const char* name) {
        return screen->findChild<Button*>(name);
    }
};

TEST_F(CameraScanTest, OutlineFoundLiveLiesOnTheSamplePhotosPage) {
    start();
    waitForWorker();
    CameraScan* screen = showCamera();
    ASSERT_NE(screen, nullptr);
    RTScanner* scanner = screen->scanner;
    // qWaitFor keeps the event loop running until the condition holds or 5 seconds have passed; a
    // plain sleep would hold up the events the scanner works on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner->res.size() == 4; }, 5000));

    // Each corner of the page, in display pixels, has a found corner within
    // two thumbnail pixels.
    const double toDisplay = scanner->rewidth / SamplePage::WIDTH;
    const double tolerance = 2 * scanner->rewidth / 88;
    for (const Point2D& corner : SamplePage::PAGE) {
        const Point2D expected{corner.x * toDisplay, corner.y * toDisplay};
        // Corners are matched by distance, so the order of the points in res does not matter. With
        // no points at all the 1e9 would stay and fail the comparison.
        double nearest = 1e9;
        for (const Point2D& p : scanner->res)
            nearest = std::min(nearest, std::hypot(p.x - expected.x, p.y - expected.y));
        EXPECT_LT(nearest, tolerance) << expected.x << "," << expected.y;
    }
}

TEST_F(CameraScanTest, PictureShowsOnceTheCameraGivesItAndTheShutterLeadsToResize) {
    start();
    waitForWorker();
    CameraScan* screen = showCamera();
    RTScanner* scanner = screen->scanner;
    EXPECT_TRUE(scanner->affichage->isHidden());
    // Before the camera's first picture the shutter does nothing.
    tap(button(screen, "shutter"));
    EXPECT_EQ(root()->shownId(), "Camera");
    EXPECT_FALSE(Main::photo.has_value());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !scanner->affichage->isHidden(); }, 2000));
    // Taken before the tap, because afterwards the scanner may be gone along with its screen. The
    // check below accepts either a destroyed camera, which reads as null here, or one that has
    // stopped.
    QPointer<Camera> camera(scanner->camera.get());
    tap(button(screen, "shutter"));
    EXPECT_EQ(root()->shownId(), "Resize");
    ASSERT_TRUE(Main::photo.has_value());
    EXPECT_EQ(Main::photo->width, SamplePage::WIDTH - 1);
    EXPECT_EQ(Main::photo->height, SamplePage::HEIGHT - 1);
    EXPECT_TRUE(!camera || !camera->isActive());
    EXPECT_NE(readText(logToTempFolder()).find("nouveau scanner"), std::string::npos);
}

TEST_F(CameraScanTest, SecondShutterTapWhileTheScreenChangesDoesNothing) {
    start();
    // Makes the change of screen last long enough for the second tap to fall inside it.
    ScreenRoot::transition_ms = 300;
    CameraScan* screen = showCamera();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->scanner->camera->hasPicture(); }, 2000));
    QPointer<Button> shutter(button(screen, "shutter"));
    tap(shutter);
    ASSERT_TRUE(Main::photo.has_value());
    // The buffer's address identifies the shot: a second shot of the same still photo would have
    // equal pixels.
    const auto* firstPhoto = Main::photo->pixels.data();
    if (shutter) tap(shutter);
    ASSERT_TRUE(Main::photo.has_value());
    EXPECT_EQ(Main::photo->pixels.data(), firstPhoto);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root()->transitionRunning(); }, 3000));
    EXPECT_EQ(root()->shownId(), "Resize");
}

TEST_F(CameraScanTest, LeavingAndComingBackBuildsANewScannerThatAsksForTheCameraAgain) {
    start();
    waitForWorker();
    CameraScan* first = showCamera();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->scanner->res.size() == 4; }, 5000));
    QPointer<Camera> firstCamera(first->scanner->camera.get());
    ASSERT_TRUE(firstCamera->isActive());

    tap(button(first, "back"));
    EXPECT_EQ(root()->shownId(), "Accueil");
    EXPECT_TRUE(!firstCamera || !firstCamera->isActive());

    CameraScan* second = showCamera();
    ASSERT_NE(second->scanner->camera, nullptr);
    // If the first camera was destroyed, data() is null, so a new camera that happens to reuse its
    // address is not mistaken for it.
    EXPECT_NE(second->scanner->camera.get(), firstCamera.data());
    EXPECT_TRUE(second->scanner->camera->isActive());
    EXPECT_TRUE(second->scanner->res.empty());
    EXPECT_TRUE(second->scanner->overlay->shapes().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->scanner->camera->hasPicture(); }, 2000));
}

class CameraScanWide : public CameraScanTest {
  protected:
    // The sizes are set before the base SetUp runs so that it already finds them. The visible area
    // equals the full screen, so percentages apply to 1080 × 1920 directly.
    void SetUp() override {
        fullScreen = {1080, 1920};
        visibleBounds = {0, 0, 1080, 1920};
        CameraScanTest::SetUp();
    }
};

TEST_F(CameraScanWide, ShutterAndPictureArePlacedInPercentOfTheScreen) {
    start();
    CameraScan* screen = showCamera();
    const QRectF shutter = Main::realGeometry(button(screen, "shutter"));
    // The button is a square of 15 % of the width (0.15 × 1080 = 162), centred at 80 % across; the
    // back button mirrors it at 20 %, which is 216.
    EXPECT_NEAR(shutter.width(), 162, 1e-9);
    EXPECT_NEAR(shutter.height(), 162, 1e-9);
    EXPECT_NEAR(shutter.center().x(), 864, 1e-9);
    EXPECT_NEAR(shutter.center().y(), 0.88 * 1920, 1e-9);
    const QRectF back = Main::realGeometry(button(screen, "back"));
    EXPECT_NEAR(back.center().x(), 216, 1e-9);

    auto* picture = screen->findChild<TurnedContainer*>("cameraPicture");
    ASSERT_NE(picture, nullptr);
    const QRectF bounds = picture->boundsInParent();
    // Margins of 5 % of the width leave 1026 − 54 = 972 across, and 972 × 4 / 3 gives the height
    // of 1296.
    EXPECT_NEAR(bounds.left(), 54, 1e-9);
    EXPECT_NEAR(bounds.right(), 1026, 1e-9);
    EXPECT_NEAR(bounds.top(), 96, 1e-9);
    EXPECT_NEAR(bounds.height(), 1296, 1e-9);
    // The picture's top-left corner lies at the frame's point, turned clockwise.
    const QPointF topLeft = picture->mapToParent(picture->contentToWidget().map(QPointF(0, 0)));
    EXPECT_NEAR(topLeft.x(), 1026, 1);
    EXPECT_NEAR(topLeft.y(), 96, 1);
    // The content's x axis runs down the screen: going from 0 to rewidth keeps x at 1026 and moves
    // y from 96 to 96 + 1296.
    const QPointF topRight =
        picture->mapToParent(picture->contentToWidget().map(QPointF(screen->scanner->rewidth, 0)));
    EXPECT_NEAR(topRight.x(), 1026, 1);
    EXPECT_NEAR(topRight.y(), 96 + 1296, 1);
}

}  // namespace
