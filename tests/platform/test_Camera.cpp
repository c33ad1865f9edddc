#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "file/ImageEncoder.h"
#include "platform/Camera.h"
#include "platform/Deployment.h"
#include "support/OddFiles.h"
#include "support/PhonePhoto.h"
#include "support/SyntheticPhoto.h"
#include "support/TestSupport.h"
#include "support/WidgetTestApp.h"

namespace {

const auto* const LOG = &logToTempFolder();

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

// The reason of the log line that says the camera has no picture from
// camera_image, or nothing.
std::string failureLogged(const LogSince& log, const std::string& camera_image) {
    std::istringstream lines(log.text());
    for (std::string line; std::getline(lines, line);) {
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object() && entry.value("camera_image", "") == camera_image &&
            !entry.value("failed", "").empty())
            return entry.value("failed", "");
    }
    return {};
}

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

// A picture that cannot be read: no camera, and the log says which and why.
// One whose header claims 17000 x 17000 pixels (1.1 GB) is refused before
// anything is allocated for it.
TEST_F(StillCameraTest, UnreadablePictureLeavesALogLineSayingWhichAndWhy) {
    std::ofstream(dir / "notes.jpg") << "not a picture at all";
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray huge = PhonePhoto::jpeg(small, 1);
    const int frame = huge.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    for (int at : {frame + 5, frame + 7})
        huge[at] = char(17000 >> 8), huge[at + 1] = char(17000 & 0xFF);
    PhonePhoto::write(dir / "huge.jpg", huge);

    for (const std::string name : {"missing.jpg", "notes.jpg", "huge.jpg"}) {
        const LogSince log;
        DeploymentSettings settings = Deployment::current();
        settings.camera_image = (dir / name).string();
        Deployment::set(settings);
        EXPECT_EQ(Camera::getCamera(), nullptr) << name;
        EXPECT_FALSE(failureLogged(log, settings.camera_image).empty())
            << name << " has no line with its reason in:\n"
            << log.text();
    }
}

// A named pipe as the picture froze the window for good: the reader waited
// in open() on the interface thread.
class StillCameraOddPicture : public StillCameraTest,
                              public testing::WithParamInterface<OddFile> {};

TEST_P(StillCameraOddPicture, MeansNoCameraAtOnceAndALogLineSayingWhy) {
    const std::filesystem::path place = dir / "camera.jpg";
    makeOddFile(GetParam(), place, dir / "elsewhere");
    DeploymentSettings settings = Deployment::current();
    settings.camera_image = place.string();
    Deployment::set(settings);
    const PipeRelease release({place});
    const LogSince log;
    EXPECT_EQ(Camera::getCamera(), nullptr);
    EXPECT_FALSE(release.released()) << "the reader waited on the pipe";
    const std::string failed = failureLogged(log, settings.camera_image);
    EXPECT_NE(failed.find("not a regular file"), std::string::npos) << log.text();
    EXPECT_TRUE(oddFileStands(GetParam(), place));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StillCameraOddPicture, testing::ValuesIn(oddFiles()),
                         PrintedName());

// People keep their files as links.
TEST_F(StillCameraTest, APictureKeptAsALinkIsServed) {
    std::filesystem::create_symlink(dir / "still.png", dir / "link.png");
    DeploymentSettings settings = Deployment::current();
    settings.camera_image = (dir / "link.png").string();
    Deployment::set(settings);
    EXPECT_NE(Camera::getCamera(), nullptr);
}

// A phone photo as a JPEG with its orientation tag: whatever the tag, the
// camera serves what the phone's sensor delivered, the upright picture's top
// at the frame's left when it is taller than wide.
struct OrientationCase {
    QSize upright;
    int orientation;
};
void PrintTo(const OrientationCase& c, std::ostream* os) {
    *os << (c.upright.height() > c.upright.width() ? "portrait" : "landscape") << " orientation "
        << c.orientation;
}

class PhonePhotoOrientation : public StillCameraTest,
                              public testing::WithParamInterface<OrientationCase> {};

TEST_P(PhonePhotoOrientation, IsServedAsTheSensorDeliversIt) {
    const OrientationCase& c = GetParam();
    // The upright scene: red, green, blue and yellow quarters from its top
    // left, clockwise.
    const QColor RED(220, 30, 30), GREEN(30, 200, 30), BLUE(30, 30, 220), YELLOW(230, 220, 30);
    PhonePhoto::take(dir / "phone.jpg", c.upright, c.orientation, [&](QPainter& painter) {
        const int w = c.upright.width() / 2, h = c.upright.height() / 2;
        painter.fillRect(0, 0, w, h, RED);
        painter.fillRect(w, 0, w, h, GREEN);
        painter.fillRect(w, h, w, h, BLUE);
        painter.fillRect(0, h, w, h, YELLOW);
    });
    DeploymentSettings settings = Deployment::current();
    settings.camera_image = (dir / "phone.jpg").string();
    Deployment::set(settings);

    std::unique_ptr<Camera> camera = Camera::getCamera();
    ASSERT_NE(camera, nullptr);
    QSignalSpy ready(camera.get(), &Camera::textureReady);
    camera->start();
    ASSERT_TRUE(ready.wait(1000));
    const bool portrait = c.upright.height() > c.upright.width();
    const QSize frameSize = portrait ? c.upright.transposed() : c.upright;
    ASSERT_EQ(camera->captureSize(), frameSize);
    Bitmap frame(frameSize.width(), frameSize.height(), false);
    camera->drawFrame(frame);

    // The quarters of the frame from its top left, clockwise.
    const std::vector<QColor> expected =
        portrait ? std::vector{GREEN, BLUE, YELLOW, RED} : std::vector{RED, GREEN, BLUE, YELLOW};
    const int qx = frame.width / 4, qy = frame.height / 4;
    const std::vector<std::pair<int, int>> centres = {
        {qx, qy}, {3 * qx, qy}, {3 * qx, 3 * qy}, {qx, 3 * qy}};
    for (std::size_t i = 0; i < 4; ++i) {
        const QColor seen = QColor::fromRgb(frame.getPixel32(centres[i].first, centres[i].second));
        EXPECT_NEAR(seen.red(), expected[i].red(), 12) << "quarter " << i;
        EXPECT_NEAR(seen.green(), expected[i].green(), 12) << "quarter " << i;
        EXPECT_NEAR(seen.blue(), expected[i].blue(), 12) << "quarter " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, PhonePhotoOrientation,
                         testing::Values(OrientationCase{{64, 48}, 1}, OrientationCase{{48, 64}, 1},
                                         OrientationCase{{48, 64}, 6}, OrientationCase{{48, 64}, 8},
                                         OrientationCase{{48, 64}, 3}, OrientationCase{{64, 48}, 6},
                                         OrientationCase{{64, 48}, 8}, OrientationCase{{48, 64}, 2},
                                         OrientationCase{{48, 64}, 4}, OrientationCase{{48, 64}, 5},
                                         OrientationCase{{48, 64}, 7}),
                         PrintedName());

}  // namespace
