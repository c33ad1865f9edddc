#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "file/ImageEncoder.h"
#include "platform/Camera.h"
#include "platform/Deployment.h"
#include "support/SyntheticPhoto.h"
#include "support/TestSupport.h"
#include "support/WidgetTestApp.h"

namespace {

struct ModeCase {
    const char* name;
    std::vector<CameraMode> modes;
    std::optional<CameraMode> expected;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class NearestModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(NearestModeTest, IsTheLargestOfTheProportionsAtTheRateElseTheLargest) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(Camera::nearestMode(c.modes, 64000, 48000, 30), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NearestModeTest,
    testing::Values(
        ModeCase{"largest 4 3 at 30",
                 {{640, 480, 30}, {1280, 960, 30}, {1920, 1080, 30}, {2592, 1944, 15}},
                 CameraMode{1280, 960, 30}},
        ModeCase{"no 4 3 at 30 takes the largest",
                 {{1920, 1080, 30}, {2592, 1944, 15}, {1280, 720, 60}},
                 CameraMode{2592, 1944, 15}},
        ModeCase{"29.97 counts as 30",
                 {{1600, 1200, 29.97}, {800, 600, 60}},
                 CameraMode{1600, 1200, 29.97}},
        ModeCase{"uncompressed before compressed",
                 {{1280, 960, 30, true}, {1280, 960, 30, false}},
                 CameraMode{1280, 960, 30, false}},
        ModeCase{"then the faster", {{1280, 960, 30}, {1280, 960, 60}}, CameraMode{1280, 960, 60}},
        ModeCase{"empty sizes ignored", {{0, 0, 30}}, std::nullopt},
        ModeCase{"none", {}, std::nullopt}),
    PrintedName());

// The still camera on a picture of the case's own.
class StillCameraTest : public testing::Test {
  protected:
    void SetUp() override {
        saved = Deployment::current();
        picture = syntheticPhoto(200, 150, turnedRectangle({100, 75}, 120, 90, 4));
        const std::vector<uint8_t> png = ImageEncoder::png(picture);
        std::ofstream(dir / "still.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        DeploymentSettings settings = saved;
        settings.camera_still = "true";
        settings.camera_image = (dir / "still.png").string();
        Deployment::set(settings);
    }
    void TearDown() override { Deployment::set(saved); }

    DeploymentSettings saved;
    TempDir dir;
    Bitmap picture{1, 1};
};

TEST_F(StillCameraTest, ServesThePictureAsTheLiveOneUntilReleased) {
    std::unique_ptr<Camera> camera = Camera::getCamera();
    ASSERT_NE(camera, nullptr);
    camera->setMode(64000, 48000, 30);
    QSignalSpy ready(camera.get(), &Camera::textureReady);
    EXPECT_FALSE(camera->hasPicture());
    camera->start();
    ASSERT_TRUE(ready.wait(1000));
    EXPECT_EQ(camera->captureSize(), QSize(200, 150));

    // The capture: the picture's own pixels, unscaled, at the origin.
    Bitmap frame(201, 151, false, 0xFF123456);
    camera->drawFrame(frame);
    EXPECT_EQ(frame.getPixel32(0, 0), picture.getPixel32(0, 0));
    EXPECT_EQ(frame.getPixel32(199, 149), picture.getPixel32(199, 149));
    EXPECT_EQ(frame.getPixel32(200, 150), 0xFF123456u);
    // The preview is 320 x 240 whatever the picture's size.
    Bitmap preview(330, 250, false, 0xFF000000);
    camera->drawPreview(preview, {}, false);
    EXPECT_NE(preview.getPixel32(319, 239), 0xFF000000u);
    EXPECT_EQ(preview.getPixel32(320, 240), 0xFF000000u);
    EXPECT_EQ(camera->texture(QSize(64, 48)).size(), QSize(64, 48));

    QSignalSpy pictures(camera.get(), &Camera::pictureChanged);
    camera->release();
    EXPECT_FALSE(camera->isActive());
    EXPECT_FALSE(camera->hasPicture());
    EXPECT_TRUE(camera->texture(QSize(64, 48)).isNull());
    camera->start();
    QTest::qWait(150);
    EXPECT_EQ(pictures.count(), 0);
    EXPECT_FALSE(camera->isActive());

    // A new camera can be asked for once the old one is released.
    std::unique_ptr<Camera> again = Camera::getCamera();
    ASSERT_NE(again, nullptr);
    QSignalSpy readyAgain(again.get(), &Camera::textureReady);
    again->start();
    EXPECT_TRUE(readyAgain.wait(1000));
}

TEST_F(StillCameraTest, NoReadablePictureMeansNoCamera) {
    DeploymentSettings settings = Deployment::current();
    settings.camera_image = (dir / "missing.jpg").string();
    Deployment::set(settings);
    EXPECT_EQ(Camera::getCamera(), nullptr);
}

}  // namespace
