#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "imaging/ExtractionCarte.h"
#include "interfaces/screens/TraitePhoto.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Quad.h"
#include "support/ShellFixture.h"
#include "support/SyntheticPhoto.h"

namespace {

namespace fs = std::filesystem;

std::vector<Point2D> frame(int w, int h) {
    return {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
}

class TraitePhotoTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        TraitePhoto::working_file = TraitePhoto::WorkingFile::None;
    }
    void TearDown() override {
        ShellFixture::TearDown();
        TraitePhoto::working_file = TraitePhoto::WorkingFile::None;
    }
    TraitePhoto* open(Bitmap photo, std::vector<Point2D> corners) {
        Main::photo = std::move(photo);
        Main::points = std::move(corners);
        root()->showScreen("Process");
        return current<TraitePhoto>();
    }
    fs::path workingFile() const { return saveRoot() / "temp.pdf"; }
};

// Sizes along the way: the page is as wide as the photo's larger side, loses
// width / 70 (cut) on each side, and is turned a quarter turn.
struct SizeCase {
    int w, h;
    int finishedWidth, finishedHeight;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h;
}
class TraitePhotoSizes : public TraitePhotoTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(TraitePhotoSizes, FinishedPageAndItsPreview) {
    start();
    const SizeCase c = GetParam();
    TraitePhoto* screen = open(syntheticPhoto(c.w, c.h, {}), frame(c.w, c.h));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->straightened());
    EXPECT_EQ(screen->page().width, c.finishedWidth);
    EXPECT_EQ(screen->page().height, c.finishedHeight);

    // Top-left at (5 %, 5 %), 90 % wide, 50 × h / w percent high.
    const QRectF preview = Main::realGeometry(screen->findChild<Quad*>());
    EXPECT_NEAR(preview.x(), 27, 1e-9);
    EXPECT_NEAR(preview.y(), 48, 1e-9);
    EXPECT_NEAR(preview.width(), 486, 1e-9);
    EXPECT_NEAR(preview.height(), 960 * 0.5 * c.finishedHeight / c.finishedWidth, 1e-9);
    EXPECT_NE(screen->findChild<Button*>("save"), nullptr);
    EXPECT_NE(screen->findChild<Button*>("cancel"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Photo, TraitePhotoSizes,
                         testing::Values(
                             // m = 9: cropped 621 × 461, turned.
                             SizeCase{639, 479, 461, 621},
                             // Narrower than 70: no margin.
                             SizeCase{69, 50, 50, 69}),
                         PrintedName());

TEST_F(TraitePhotoTest, ATallNarrowPagesPreviewEndsAboveTheButtons) {
    start();
    // Straightened 600 × 200, less 8 on each side, turned: 184 × 584, whose
    // preview by the screen's rule would be 1523 pixels high.
    TraitePhoto* screen = open(syntheticPhoto(600, 200, {}), frame(600, 200));
    ASSERT_TRUE(screen->straightened());
    ASSERT_EQ(screen->page().width, 184);
    ASSERT_EQ(screen->page().height, 584);

    const QRectF preview = Main::realGeometry(screen->findChild<Quad*>());
    for (const char* name : {"cancel", "save"}) {
        const QRectF button = Main::realGeometry(screen->findChild<Button*>(name));
        EXPECT_NEAR(preview.bottom(), button.top(), 1e-9) << name;
    }
    // Shrunk as a whole from 486 × 1523.5 and still centred, below the same top.
    EXPECT_NEAR(preview.y(), 48, 1e-9);
    EXPECT_NEAR(preview.height(), 804.3 - 48, 1e-9);
    EXPECT_NEAR(preview.width() / preview.height(), 486 / (480.0 * 584 / 184), 1e-12);
    EXPECT_NEAR(preview.center().x(), 270, 1e-9);
}

TEST_F(TraitePhotoTest, ATallPageFromAFullCameraFrameIsStraightenedFromAScaledCopy) {
    start();
    // An A4 page square-on in a 4000 × 3000 frame: straightened at full size
    // it would be 4000 × 5657, past the 5000 rows that frontaliser draws.
    const std::vector<Point2D> page = {{1000, 86}, {3000, 86}, {3000, 2914}, {1000, 2914}};
    PhotoLook look;
    look.blur = 0;
    look.noise = 0;
    const Bitmap photo = syntheticPhoto(4000, 3000, page, look);
    ASSERT_FALSE(ExtractionCarte::frontaliser(photo, page));

    TraitePhoto* screen = open(photo, page);
    ASSERT_TRUE(screen->straightened());
    const Bitmap& finished = screen->page();
    // Scaled by 4999 / 5656: straightened about 3535 × 4998, less m = 50 on
    // each side, turned; still an A4 page.
    EXPECT_EQ(finished.height, 3535 - 100);
    EXPECT_GT(finished.width, 4850);
    EXPECT_LE(finished.width, 5000 - 100);
    EXPECT_NEAR(double(finished.width + 100) / (finished.height + 100), std::sqrt(2.0), 0.005);
    // Paper all the way to the corners: the page, not the desk around it.
    for (auto [x, y] : {std::pair{5, 5},
                        {finished.width - 6, 5},
                        {5, finished.height - 6},
                        {finished.width - 6, finished.height - 6}}) {
        EXPECT_GT(finished.getPixel32(x, y) & 0xFF, 200u) << x << ", " << y;
    }
    EXPECT_NE(screen->findChild<Button*>("save"), nullptr);
}

TEST_F(TraitePhotoTest, CornersThatEncloseNoPageShowThePhotoWithOnlyTheWayBack) {
    start();
    waitForWorker();
    const Bitmap photo = syntheticPhoto(320, 240, {});
    TraitePhoto* screen = open(photo, {{10, 10}, {10, 10}, {10, 10}, {10, 10}});
    EXPECT_FALSE(screen->straightened());
    EXPECT_EQ(screen->page().pixels, photo.pixels);
    EXPECT_EQ(screen->findChild<Button*>("save"), nullptr);
    EXPECT_NE(screen->findChild<Button*>("cancel"), nullptr);
    QTest::qWait(100);
    EXPECT_EQ(TraitePhoto::working_file, TraitePhoto::WorkingFile::None);
}

// Whether an earlier page's working file stands in the save root when the
// page is sent: this page's file replaces it all the same.
class TraitePhotoSend : public TraitePhotoTest, public testing::WithParamInterface<bool> {};

TEST_P(TraitePhotoSend, SendsThePageOnceTheWorkerRunsAndMarksTheFileWritten) {
    start();
    if (GetParam()) {
        fs::create_directories(saveRoot());
        std::ofstream(workingFile(), std::ios::binary) << "an earlier page";
    }
    open(syntheticPhoto(639, 479, {}), frame(639, 479));
    // Main starts the worker half a second after it was built.
    EXPECT_EQ(TraitePhoto::working_file, TraitePhoto::WorkingFile::None);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return TraitePhoto::working_file == TraitePhoto::WorkingFile::Pending; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return TraitePhoto::working_file == TraitePhoto::WorkingFile::Written; }, 10000));
    EXPECT_TRUE(fs::exists(workingFile()));
    EXPECT_EQ(readText(workingFile()).substr(0, 5), "%PDF-");
}

INSTANTIATE_TEST_SUITE_P(EarlierWorkingFile, TraitePhotoSend, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "present" : "absent";
                         });

TEST_F(TraitePhotoTest, CancellingRightAfterTheScreenShowsStillLeavesTheWorkingFile) {
    start();
    waitForWorker();
    TraitePhoto* screen = open(syntheticPhoto(639, 479, {}), frame(639, 479));
    tap(screen->findChild<Button*>("cancel"));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return TraitePhoto::working_file == TraitePhoto::WorkingFile::Written; }, 10000));
    EXPECT_EQ(root()->shownId(), "Camera");
    EXPECT_TRUE(fs::exists(workingFile()));
}

}  // namespace
