/*
 * Checks the scaling, rotating and cropping of bitmaps, mostly on a pattern whose colours encode
 * each pixel's position. The expected pixel is found by mapping an output position back to its
 * source, so a shift or a swapped axis shows up as a wrong colour. The two large cases run the
 * same operation under two thread settings and compare the results. The last cases cover blending
 * over white and the sizes that must be refused with an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

#include "imaging/BmdTools.h"
#include "platform/Parallel.h"
#include "support/TestSupport.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;

// Every pixel differs from its neighbours, so a misplaced one shows.
uint32_t patternAt(int x, int y) {
    // Red follows the column and green the row. As 7 and 13 are odd, neither repeats within 256
    // steps, so colours are unique in any 256 × 256 area.
    return 0xFF000000u | uint32_t(x * 7 % 256) << 16 | uint32_t(y * 13 % 256) << 8 |
           uint32_t((x + y) % 256);
}

// The flag marks the bitmap as transparent, yet the pixels stay fully opaque, so blending over
// white leaves them unchanged.
Bitmap pattern(int width, int height, bool transparent = false) {
    Bitmap b(width, height, transparent);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            b.setPixel32(x, y, patternAt(x, y));
    }
    return b;
}

struct RescaleCase {
    int width;
    double scale;
    int expectedWidth;
};

void PrintTo(const RescaleCase& c, std::ostream* out) {
    *out << c.width << " by " << c.scale;
}

class RescaleSize : public testing::TestWithParam<RescaleCase> {};

// Both sides are truncated, not rounded: at 240 / 1080 the height of 20 becomes 4.44 and is cut to
// 4.
TEST_P(RescaleSize, CutsTheProductTowardZero) {
    const RescaleCase c = GetParam();
    const Bitmap out = BmdTools::rescale(Bitmap(c.width, 20), c.scale);
    EXPECT_EQ(out.width, c.expectedWidth);
    EXPECT_EQ(out.height, int(20 * c.scale));
    EXPECT_FALSE(out.transparent);
}

// In doubles, 298 × (240.0 / 298) falls just short of 240, so the cut gives 239. Rounding instead
// would break this case.
INSTANTIATE_TEST_SUITE_P(Widths, RescaleSize,
                         testing::Values(RescaleCase{1080, 240.0 / 1080, 240},
                                         RescaleCase{298, 240.0 / 298, 239},
                                         RescaleCase{10, 2.5, 25}, RescaleCase{10, 1.0, 10}),
                         PrintedName());

// At a factor of 2 each source pixel must fill a 2 × 2 block, so output columns 4 and 5 both read
// source column 2.
TEST(BmdToolsRescale, TakesTheNearestPixelWithoutSmoothing) {
    const Bitmap in = pattern(3, 2);
    const Bitmap out = BmdTools::rescale(in, 2);
    ASSERT_EQ(out.width, 6);
    ASSERT_EQ(out.height, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out.getPixel32(x, y), in.getPixel32(x / 2, y / 2));
    }
}

TEST(BmdToolsRescaleXY, SameSizeIsAnOpaqueCopy) {
    const Bitmap in = pattern(37, 23, true);
    const Bitmap out = BmdTools::rescaleXY(in, 37, 23);
    EXPECT_FALSE(out.transparent);
    EXPECT_EQ(out.pixels, in.pixels);
}

TEST(BmdToolsRescaleXY, StretchesToTheCutSizeWithTheEdgesExtended) {
    const Bitmap in(10, 8, false, 0xFF336699u);
    // The width 25.9 is cut to 25 and 8.5 to 8, so the height stays as it was while the width is
    // stretched.
    const Bitmap out = BmdTools::rescaleXY(in, 25.9, 8.5);
    ASSERT_EQ(out.width, 25);
    ASSERT_EQ(out.height, 8);
    // A uniform source stays uniform up to the borders: no white or black seeps in.
    for (uint32_t p : out.pixels)
        ASSERT_EQ(p, 0xFF336699u);
}

TEST(BmdToolsRescaleXY, SmoothsBetweenNeighbours) {
    Bitmap in(2, 1, false, 0xFF000000u);
    in.setPixel32(1, 0, WHITE);
    const Bitmap out = BmdTools::rescaleXY(in, 8, 1);
    ASSERT_EQ(out.width, 8);
    // One channel is enough, as black, white and the blends between them are grey.
    const auto red = [&](int x) { return (out.getPixel32(x, 0) >> 16) & 0xFF; };
    EXPECT_EQ(red(0), 0u);
    EXPECT_EQ(red(7), 255u);
    // A rising sequence allows any smoothing filter that does not overshoot; the exact steps are
    // left open.
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(red(x), red(x - 1));
    EXPECT_GT(red(4), 0u);
    EXPECT_LT(red(3), 255u);
}

TEST(BmdToolsRotate, TurnsAQuarterClockwise) {
    const Bitmap in = pattern(3, 2);
    const Bitmap out = BmdTools::rotate(in);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 3);
    EXPECT_TRUE(out.transparent);
    EXPECT_EQ(out.getPixel32(1, 0), in.getPixel32(0, 0));
    EXPECT_EQ(out.getPixel32(0, 0), in.getPixel32(0, 1));
    // Output (x, y) comes from source (y, height − 1 − x), here with a height of 2. The top left
    // pixel therefore lands at the top right.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(out.getPixel32(x, y), in.getPixel32(y, 1 - x));
    }
}

// Sizes that leave partial tiles and bands, on enough pixels to be split.
TEST(BmdToolsRotate, LargeBitmapIsTheSameOnAnyThreadCount) {
    const Bitmap in = pattern(701, 403);
    // The thread count is shared state that outlasts the test. The serial run comes first, and no
    // assertion stands before the count is set to 0 again, so a failed comparison cannot leave
    // later tests on one thread.
    Parallel::setThreadCount(1);
    const Bitmap serial = BmdTools::rotate(in);
    Parallel::setThreadCount(0);
    const Bitmap split = BmdTools::rotate(in);
    ASSERT_EQ(split.width, 403);
    ASSERT_EQ(split.height, 701);
    EXPECT_EQ(split.pixels, serial.pixels);
    for (int y = 0; y < split.height; ++y) {
        for (int x = 0; x < split.width; ++x) {
            ASSERT_EQ(split.getPixel32(x, y), in.getPixel32(y, 402 - x)) << x << ", " << y;
        }
    }
}

// Pixels taken off each side; a negative margin widens the picture instead.
struct Margins {
    int left, top, right, bottom;
};

void PrintTo(const Margins& m, std::ostream* out) {
    *out << m.left << " " << m.top << " " << m.right << " " << m.bottom;
}

class CropMargins : public testing::TestWithParam<Margins> {};

TEST_P(CropMargins, KeepsTheInsideAndFillsTheRestWhite) {
    const Margins m = GetParam();
    const Bitmap in = pattern(29, 17);
    const Bitmap out = BmdTools::crop(in, m.left, m.top, m.right, m.bottom);
    ASSERT_EQ(out.width, 29 - m.left - m.right);
    ASSERT_EQ(out.height, 17 - m.top - m.bottom);
    EXPECT_TRUE(out.transparent);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // The left and top margins alone set the shift; right and bottom affect just the size.
            const int sx = x + m.left, sy = y + m.top;
            const bool inside = sx >= 0 && sx < in.width && sy >= 0 && sy < in.height;
            ASSERT_EQ(out.getPixel32(x, y), inside ? in.getPixel32(sx, sy) : WHITE)
                << x << ", " << y;
        }
    }
}

// The margins 28 and 16 leave one pixel, the last of 29 × 17. With −40 and 60 the width is 29 + 40
// − 60 = 9, covering source columns −40 to −32, so the result is all white.
INSTANTIATE_TEST_SUITE_P(Cases, CropMargins,
                         testing::Values(Margins{0, 0, 0, 0}, Margins{3, 2, 5, 1},
                                         Margins{-4, -3, -2, -1}, Margins{-6, 4, 10, -5},
                                         Margins{28, 16, 0, 0}, Margins{-40, 0, 60, 0}),
                         PrintedName());

TEST(BmdToolsCrop, LargeBitmapIsTheSameOnAnyThreadCount) {
    const Bitmap in = pattern(800, 500);
    Parallel::setThreadCount(1);
    // The right margin of −5 adds five white columns, so filling and copying are both compared.
    const Bitmap serial = BmdTools::crop(in, 11, 7, -5, 3);
    Parallel::setThreadCount(0);
    EXPECT_EQ(BmdTools::crop(in, 11, 7, -5, 3).pixels, serial.pixels);
}

// A canvas filled with opaque white takes translucent pixels blended over it.
TEST(BmdTools, TranslucentPixelsAreBlendedOverWhite) {
    Bitmap in = pattern(4, 3, true);
    // Black at alpha 128 over white gives 255 − 128 = 127 in each channel. The cases below read
    // the output position where source pixel (1, 2) ends up; for the rotation that is (0, 1).
    in.setPixel32(1, 2, 0x80000000u);
    const std::pair<const char*, std::function<uint32_t()>> cases[] = {
        {"crop", [&] { return BmdTools::crop(in, 1, 1, 0, 0).getPixel32(0, 1); }},
        {"crop without margins", [&] { return BmdTools::crop(in).getPixel32(1, 2); }},
        {"rotate", [&] { return BmdTools::rotate(in).getPixel32(0, 1); }},
        {"rescaleXY", [&] { return BmdTools::rescaleXY(in, 4, 3).getPixel32(1, 2); }},
    };
    for (const auto& [name, blended] : cases) {
        const uint32_t p = blended();
        EXPECT_EQ(p >> 24, 0xFFu) << name;
        for (int shift = 0; shift < 24; shift += 8) {
            EXPECT_NEAR(double((p >> shift) & 0xFF), 127, 2) << name;
        }
    }
}

TEST(BmdTools, SizesBelowOnePixelOrUnrepresentableAreRefused) {
    const Bitmap in(10, 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int big = std::numeric_limits<int>::max();
    // NaN fails every ordered comparison, so a plain "less than one" check would let it pass. The
    // widened crop asks for 10 + 2 × 2147483647 = 4294967304 columns, which would wrap to a
    // plausible 8 in 32 bits, so the size has to be worked out in a wider type.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"rescale to a tenth of a pixel", [&] { BmdTools::rescale(in, 0.01); }},
        {"rescale by zero", [&] { BmdTools::rescale(in, 0); }},
        {"rescale by a negative factor", [&] { BmdTools::rescale(in, -2); }},
        {"rescale by NaN", [&] { BmdTools::rescale(in, nan); }},
        {"rescale past the int range", [&] { BmdTools::rescale(in, 1e9); }},
        {"rescaleXY to half a pixel", [&] { BmdTools::rescaleXY(in, 0.5, 10); }},
        {"rescaleXY to an infinite height", [&] { BmdTools::rescaleXY(in, 10, inf); }},
        {"rescaleXY to NaN", [&] { BmdTools::rescaleXY(in, nan, 10); }},
        {"crop the whole width", [&] { BmdTools::crop(in, 4, 0, 6, 0); }},
        {"crop past the height", [&] { BmdTools::crop(in, 0, 5, 0, 5); }},
        {"crop widened past the int range", [&] { BmdTools::crop(in, -big, 0, -big, 0); }},
    };
    for (const auto& [name, call] : cases) {
        try {
            call();
            // A non-fatal failure lets the remaining cases run.
            ADD_FAILURE() << name << ": no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("Invalid bitmap size"), std::string::npos)
                << name << ": " << e.what();
        }
    }
}

}  // namespace
