#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "road/RoadFixture.h"
#include "support/PhonePhoto.h"

namespace fs = std::filesystem;

namespace {

const auto* const LOG = &logToTempFolder();

struct RoadCase {
    std::string what;
    bool analyticsUp;
};
void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << c.what;
}

class Road : public RoadFixture, public testing::WithParamInterface<RoadCase> {
  protected:
    bool analyticsListens() const override { return GetParam().analyticsUp; }
};

// The whole road as a user meets it, cube turns included; with the analytics
// server down nothing but the hits may change.
TEST_P(Road, FromTheSplashToAPdfFiledUnderItsCategory) {
    ScreenRoot::transition_ms = 1000;
    // The date box starts clear, so that the user ticks it.
    earlierRun([] { Config::include_date(false); });
    ASSERT_NO_FATAL_FAILURE(startToHome());

    Filed filed;
    ASSERT_NO_FATAL_FAILURE(fileOneDocument("road trip", filed));

    ASSERT_TRUE(fs::is_regular_file(filed.pdf)) << filed.pdf;
    RoadChecks::expectQpdfAccepts(filed.pdf);
    RoadChecks::expectOneImageOfThePage(filed.pdf, filed.page);
    EXPECT_TRUE(homeLists(filed.fileName)) << "the recent tab does not list " << filed.fileName;
    EXPECT_FALSE(fs::exists(saveRoot() / "temp.pdf"));

    const auto params = nlohmann::json::parse(readText(saveRoot() / "params.json"));
    EXPECT_EQ(params.value("file_save_name", ""), "road trip");
    EXPECT_EQ(params.value("include_date", false), true);

    if (GetParam().analyticsUp) {
        EXPECT_TRUE(waitUntil([&] {
            return RoadChecks::screenViews(analytics).size() >= 6 &&
                   RoadChecks::sawSaveEvent(analytics, "Bill/Taxes/");
        })) << "no save event, or screen views missing";
        EXPECT_EQ(RoadChecks::screenViews(analytics),
                  (std::vector<std::string>{"Accueil", "Camera", "Resize", "Process", "Save",
                                            "Accueil"}));
    } else {
        EXPECT_TRUE(RoadChecks::hitsOf(analytics).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Analytics, Road,
                         testing::Values(RoadCase{"analytics server listening", true},
                                         RoadCase{"analytics server down", false}),
                         PrintedName());

// A phone's photo of an upright page with a heading, filed with the
// orientation tag the phone gave it.
struct PhoneCase {
    std::string what;
    QSize upright;  // the scene as the phone's user saw it
    int orientation;
};
void PrintTo(const PhoneCase& c, std::ostream* os) {
    *os << c.what;
}

class PhonePhotoRoad : public RoadFixture, public testing::WithParamInterface<PhoneCase> {
  protected:
    void adjust(DeploymentSettings& settings) override {
        RoadFixture::adjust(settings);
        const PhoneCase& c = GetParam();
        const std::filesystem::path file = dir / "phone.jpg";
        PhonePhoto::take(file, c.upright, c.orientation, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            paintUprightPage(painter, c.upright);
        });
        settings.camera_image = file.string();
    }

    // An A4 page turned a little on a dark desk, its heading three rows of
    // dark words across the top.
    static void paintUprightPage(QPainter& painter, QSize size) {
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(0x5C4B3D));
        const double w = 0.7 * size.width(), h = w * 297 / 210;
        painter.translate(size.width() / 2.0, size.height() / 2.0);
        painter.rotate(4);
        painter.translate(-w / 2, -h / 2);
        painter.fillRect(QRectF(0, 0, w, h), QColor(0xE8E4DC));
        for (int row = 0; row < 3; ++row) {
            double x = 0.12 * w;
            for (double word : {0.12, 0.08, 0.15, 0.1, 0.13}) {
                painter.fillRect(QRectF(x, (0.07 + 0.045 * row) * h, word * w, 0.025 * h),
                                 QColor(0x303030));
                x += (word + 0.03) * w;
            }
        }
    }
};

double meanGray(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

// However the phone was held, the filed page stands upright: its heading,
// the darkest of its four edge bands, is the top one.
TEST_P(PhonePhotoRoad, FilesThePageUpright) {
    ASSERT_NO_FATAL_FAILURE(startToHome());
    Filed filed;
    ASSERT_NO_FATAL_FAILURE(fileOneDocument("phone photo", filed));
    ASSERT_TRUE(fs::is_regular_file(filed.pdf)) << filed.pdf;
    RoadChecks::expectOneImageOfThePage(filed.pdf, filed.page);

    const std::vector<QImage> images = RoadChecks::imagesOf(filed.pdf);
    ASSERT_EQ(images.size(), 1u);
    const QImage& page = images.front();
    EXPECT_GT(page.height(), page.width()) << "the page lies on its side";
    const int w = page.width(), h = page.height();
    const double top = meanGray(page, {0, 0, w, h / 4});
    const double others =
        std::min({meanGray(page, {0, h - h / 4, w, h / 4}), meanGray(page, {0, 0, w / 4, h}),
                  meanGray(page, {w - w / 4, 0, w / 4, h})});
    EXPECT_LT(top, others - 5) << "the heading is not at the page's top";
}

INSTANTIATE_TEST_SUITE_P(Phones, PhonePhotoRoad,
                         testing::Values(PhoneCase{"portrait as stored", {600, 800}, 1},
                                         PhoneCase{"held upright", {600, 800}, 6},
                                         PhoneCase{"held upright the other way up", {600, 800}, 8},
                                         // 108 megapixels: past Qt's default allocation limit.
                                         PhoneCase{"held upright 12000 x 9000", {9000, 12000}, 6}),
                         PrintedName());

}  // namespace
