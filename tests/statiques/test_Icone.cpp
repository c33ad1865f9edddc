#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QRect>
#include <cstdlib>
#include <ostream>

#include "statiques/Icone.h"
#include "statiques/MaterialDesignIcons.h"
#include "support/TestSupport.h"
#include "support/WidgetTestApp.h"

namespace {

// A filled rounded square spanning 3 to 21 of the font's 24-unit design grid,
// so its painted box tells the glyph's size and place.
const Icone& SQUARE = MaterialDesignIcons::checkbox_blank;

// The box of the pixels a glyph painted (alpha above half).
QRect paintedBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 127) box |= QRect(x, y, 1, 1);
    return box;
}

struct Placement {
    int taille;
    int taille_icone;
    int glyph;   // the glyph size it stands for
    int offset;  // (taille - glyph) / 2
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << "side " << p.taille << " size " << p.taille_icone << " glyph " << p.glyph;
}

class IconePlacement : public testing::TestWithParam<Placement> {};

}  // namespace

TEST(IconFont, IsRegisteredUnderMaterial) {
    MaterialDesignIcons::registerFont();
    EXPECT_EQ(QFontInfo(QFont(MaterialDesignIcons::font_name)).family(), "Material Design Icons");
}

// The glyph drawn in a square of its own size plus a wide margin is the
// reference: in any other square it must land moved by the difference of the
// two offsets, both across (centred) and down, cut by the square's edges.
TEST_P(IconePlacement, GlyphLandsMovedDownByHalfTheRoomLeft) {
    const Placement p = GetParam();
    const int margin = 60;
    const QImage reference = SQUARE.texture(-1, p.glyph + 2 * margin, p.glyph);
    const QImage image = SQUARE.texture(-1, p.taille, p.taille_icone);
    ASSERT_EQ(image.size(), QSize(p.taille, p.taille));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    const int shift = p.offset - margin;
    const QRect expected = paintedBox(reference).translated(shift, shift) & image.rect();
    EXPECT_EQ(paintedBox(image), expected);
    // The glyph is of the size asked: 18 of 24 design units wide.
    EXPECT_NEAR(paintedBox(reference).width(), p.glyph * 18.0 / 24.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, IconePlacement,
    testing::Values(Placement{100, 0, 66, 17},       // the default: 66 moved down 17
                    Placement{103, 0, 67, 18},       // 67.98 is cut to 67, not rounded
                    Placement{100, 100, 100, 0},     // a glyph as large as the side: no offset
                    Placement{100, 140, 140, -20}),  // larger: moved up by half the excess
    PrintedName());

struct Ink {
    int color;
    QRgb expected;
};

void PrintTo(const Ink& ink, std::ostream* os) {
    *os << "color " << ink.color;
}

class IconeColour : public testing::TestWithParam<Ink> {};

TEST_P(IconeColour, PaintsOnlyInTheColourOnATransparentSquare) {
    const QImage image = SQUARE.texture(GetParam().color);
    const QRect box = paintedBox(image);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const QPoint at(x, y);
            if (!box.adjusted(-1, -1, 1, 1).contains(at)) {
                ASSERT_EQ(pixel, 0u) << x << "," << y;
            } else if (qAlpha(pixel) == 255) {
                ++opaque;
                ASSERT_EQ(pixel, 0xFF000000 | GetParam().expected) << x << "," << y;
            } else if (qAlpha(pixel) > 64) {
                // Edge pixels keep the colour, up to rounding of their coverage.
                const QRgb want = GetParam().expected;
                ASSERT_LE(std::abs(qRed(pixel) - qRed(want)), 4) << x << "," << y;
                ASSERT_LE(std::abs(qGreen(pixel) - qGreen(want)), 4) << x << "," << y;
                ASSERT_LE(std::abs(qBlue(pixel) - qBlue(want)), 4) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 40 * 40);
}

INSTANTIATE_TEST_SUITE_P(Colours, IconeColour,
                         testing::Values(Ink{-1, 0x0C2936},  // the dark text colour
                                         Ink{0, 0x000000},   // 0 is black, not the default
                                         Ink{0xFF0000, 0xFF0000}),
                         PrintedName());
