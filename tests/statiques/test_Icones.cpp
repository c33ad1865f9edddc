/*
 * Checks the format, proportions and colours of the drawn logo and title, counting exact pixels so
 * that the tests need no stored reference image.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "statiques/Config.h"
#include "statiques/Icones.h"
#include "support/WidgetTestApp.h"

namespace {

// How many pixels of an image are, opaque, of the given colour.
int opaquePixelsOf(const QImage& image, QRgb rgb) {
    int count = 0;
    // The comparison includes full alpha, so the blended pixels along smooth edges are not counted
    // and the thresholds below have to leave room for them.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == (0xFF000000 | rgb)) ++count;
    return count;
}

}  // namespace

TEST(Icones, LogoIsASquareMarkInThePalette) {
    const QImage& logo = Icones::logo();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.format(), QImage::Format_ARGB32);
    EXPECT_EQ(logo.width(), logo.height());
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0) << "the tile's rounded corner lets the splash through";
    const int area = logo.width() * logo.height();
    // The shares are loose lower bounds: in a 100 by 100 logo, more than 1000 pixels would have to
    // be of this colour.
    EXPECT_GT(opaquePixelsOf(logo, Config::COLOR_TXT_DARK), area / 10);
    EXPECT_GT(opaquePixelsOf(logo, Config::COLOR_ICONE), area / 100);
    EXPECT_GT(opaquePixelsOf(logo, Config::COLOR_BACKGROUND_2), area / 10);
    // Comparing addresses shows that both calls return the same image object.
    EXPECT_EQ(&logo, &Icones::logo()) << "made once for the run";
}

TEST(Icones, TitleIsAWideImageInTheTextColour) {
    const QImage& titre = Icones::titre();
    ASSERT_FALSE(titre.isNull());
    EXPECT_EQ(titre.format(), QImage::Format_ARGB32);
    EXPECT_GT(titre.width(), 3 * titre.height());
    EXPECT_GT(opaquePixelsOf(titre, Config::COLOR_TXT_DARK), titre.width() * titre.height() / 10);
}
