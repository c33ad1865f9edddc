/*
 * Checks the Bitmap class on bitmaps small enough to work out by hand: construction, pixel access,
 * clipping, filling, histograms, colour changes, copying and the ARGB byte form. A test builds a
 * bitmap, calls an operation and compares the outcome, often the public pixels vector, with values
 * written out or computed beside it. Two rules run through the expectations: a bitmap that is not
 * transparent stores full alpha whatever it is given, and rectangles reaching outside are cut to
 * the bitmap instead of being refused. The transform and matrix tests take their cases from
 * GoogleTest parameter tables. The tests share no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/Bitmap.h"
#include "support/TestSupport.h"

namespace {

// Pixels are 0xAARRGGBB words, alpha in the top byte.
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
// The alpha of 0x80 tells the two kinds of bitmap apart: a transparent one keeps 0x800000FF, an
// opaque one stores 0xFF0000FF.
constexpr uint32_t HALF_BLUE = 0x800000FFu;

// A bitmap whose every pixel tells where it lies: red = x, green = y.
Bitmap coordinates(int w, int h, bool transparent = false) {
    // Each coordinate gets one byte, so sides up to 256 keep all pixels distinct; pixel (2, 1)
    // becomes 0xFF020100.
    Bitmap b(w, h, transparent);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            b.setPixel32(x, y, 0xFF000000u | (x << 16) | (y << 8));
    }
    return b;
}

TEST(BitmapConstruction, FillsAndKeepsOpaqueAlpha) {
    const Bitmap opaque(3, 2, false, HALF_BLUE);
    EXPECT_EQ(opaque.pixels.size(), 6u);
    for (uint32_t p : opaque.pixels)
        EXPECT_EQ(p, 0xFF0000FFu);
    const Bitmap clear(2, 2, true, HALF_BLUE);
    for (uint32_t p : clear.pixels)
        EXPECT_EQ(p, HALF_BLUE);
}

TEST(BitmapConstruction, RejectsSidesBelowOneNamingTheSize) {
    // One side below 1 is enough to be refused, and the message must hold the size as it was asked
    // for, such as "-3 x 2".
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 2}}) {
        try {
            Bitmap b(w, h);
            // FAIL returns from the test at once, so sizes after an accepted one are not tried.
            FAIL() << w << " x " << h << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(w) + " x " + std::to_string(h)),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(BitmapPixels, SetPixelForcesAlphaOnlyWhenOpaqueAndIgnoresOutside) {
    Bitmap opaque(2, 2, false, 0xFF000000u);
    Bitmap clear(2, 2, true, 0);
    for (Bitmap* b : {&opaque, &clear}) {
        b->setPixel32(1, 0, HALF_BLUE);
        // Row by row in a 2 × 2 bitmap these three positions would be indices −1, 4 and 4, all
        // outside the four stored pixels, so a write without a bounds check would land in foreign
        // memory.
        b->setPixel32(-1, 0, RED);
        b->setPixel32(0, 2, RED);
        b->setPixel32(2, 1, RED);
    }
    EXPECT_EQ(opaque.getPixel32(1, 0), 0xFF0000FFu);
    EXPECT_EQ(clear.getPixel32(1, 0), HALF_BLUE);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF000000u);
    EXPECT_EQ(clear.getPixel32(1, 1), 0u);
}

TEST(BitmapPixels, VectorRoundTripAndSizeCheck) {
    Bitmap b = coordinates(4, 3);
    const std::vector<uint32_t> words = b.getVector();
    EXPECT_EQ(words, b.pixels);
    // The target is opaque and receives words with alpha 0. It must end up equal to the original
    // words, which shows that setVector forces alpha just as setPixel32 does.
    Bitmap target(4, 3, false, 0);
    std::vector<uint32_t> noAlpha(words);
    for (uint32_t& w : noAlpha)
        w &= 0x00FFFFFFu;
    target.setVector(noAlpha);
    EXPECT_EQ(target.pixels, words);
    // 4 × 3 needs exactly 12 words; 11 must throw.
    EXPECT_THROW(target.setVector(std::vector<uint32_t>(11)), std::invalid_argument);
}

TEST(BitmapPixels, ClipCutsToTheBitmap) {
    const Bitmap b(10, 5);
    // Rectangles are x, y, width, height. {-4, -1, 6, 3} spans x −4 to 2 and y −1 to 2, which
    // leaves {0, 0, 2, 2}. Whatever misses the bitmap, or has a negative side, comes back as four
    // zeros, not as an empty rectangle at its old position. In the last case x + width is
    // 2147485000, past the largest 32-bit int, so clip must not form that sum in an int.
    struct Case {
        BitmapRect in, out;
    };
    for (const Case& c :
         {Case{{2, 1, 3, 2}, {2, 1, 3, 2}}, Case{{-4, -1, 6, 3}, {0, 0, 2, 2}},
          Case{{8, 3, 100, 100}, {8, 3, 2, 2}}, Case{{10, 0, 1, 1}, {0, 0, 0, 0}},
          Case{{2, 2, -1, 3}, {0, 0, 0, 0}}, Case{{2147483000, 0, 2000, 1}, {0, 0, 0, 0}}}) {
        const BitmapRect r = b.clip(c.in);
        EXPECT_EQ((std::array{r.x, r.y, r.width, r.height}),
                  (std::array{c.out.x, c.out.y, c.out.width, c.out.height}));
    }
}

TEST(BitmapFillRect, PaintsTheClippedRectangleOnly) {
    Bitmap b(4, 3, true, 0);
    // Columns −1 to 1 and rows 1 to 5 are asked for; columns 0 and 1 of rows 1 and 2 exist.
    b.fillRect({-1, 1, 3, 5}, HALF_BLUE);
    const std::vector<uint32_t> expected = {0,         0,         0, 0,  //
                                            HALF_BLUE, HALF_BLUE, 0, 0,  //
                                            HALF_BLUE, HALF_BLUE, 0, 0};
    EXPECT_EQ(b.pixels, expected);
}

TEST(BitmapHistogram, CountsEachChannelInsideTheRectangle) {
    // The channels are indexed red, green, blue, alpha, although alpha is the top byte of the
    // word: 0x10203040 counts at [0][0x20], [1][0x30], [2][0x40] and [3][0x10]. Five of the six
    // pixels keep that colour.
    Bitmap b(3, 2, true, 0x10203040u);
    b.setPixel32(2, 1, 0xFF0102FEu);
    const Histogram all = b.histogram();
    EXPECT_EQ(all[0][0x20], 5u);
    EXPECT_EQ(all[0][0x01], 1u);
    EXPECT_EQ(all[1][0x30], 5u);
    EXPECT_EQ(all[1][0x02], 1u);
    EXPECT_EQ(all[2][0x40], 5u);
    EXPECT_EQ(all[2][0xFE], 1u);
    EXPECT_EQ(all[3][0x10], 5u);
    EXPECT_EQ(all[3][0xFF], 1u);
    // Cut to the bitmap this covers (1, 1) and (2, 1): one pixel of each colour.
    const Histogram corner = b.histogram({1, 1, 10, 10});
    EXPECT_EQ(corner[0][0x20], 1u);
    EXPECT_EQ(corner[0][0x01], 1u);
    // A rectangle wholly outside gives zero counts, not an error.
    const Histogram none = b.histogram({5, 5, 2, 2});
    for (const auto& channel : none) {
        for (uint32_t n : channel)
            EXPECT_EQ(n, 0u);
    }
}

struct TransformCase {
    const char* name;
    // Four factors for red, green, blue and alpha, then four offsets in levels, in the same order.
    ColorTransform transform;
    uint32_t in;
    bool transparent;
    uint32_t out;
};

class BitmapColorTransform : public testing::TestWithParam<TransformCase> {};

TEST_P(BitmapColorTransform, MapsEachLevel) {
    const TransformCase& c = GetParam();
    // The fill already forces alpha to full when the bitmap is opaque, so opaque cases give their
    // input with alpha 0xFF.
    Bitmap b(1, 1, c.transparent, c.in);
    b.colorTransform({0, 0, 1, 1}, c.transform);
    EXPECT_EQ(b.pixels[0], c.out) << std::hex << b.pixels[0];
}

// In "alpha", 0x80 × 0.5 + 10 = 74 = 0x4A. In "clamped", red 128 × 4 stops at 255 and green 16 −
// 100 stops at 0. "stretch" maps 10, 100 and 50 to 0, 225 and 100. The names go through testName
// because GoogleTest takes no spaces in the names of cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapColorTransform,
    testing::Values(
        TransformCase{"identity", {}, 0x80123456u, true, 0x80123456u},
        // 0x12 × 1.5 = 27, 0x34 × 1.5 = 78, 0x56 × 1.5 + 0.5 → 129.5 rounds up to 130.
        TransformCase{"gain", {1.5, 1.5, 1.5, 1, 0, 0, 0.5, 0}, 0x80123456u, true, 0x801B4E82u},
        TransformCase{"clamped", {4, 1, 1, 1, 0, -100, 0, 0}, 0xFF801020u, false, 0xFFFF0020u},
        TransformCase{"alpha", {1, 1, 1, 0.5, 0, 0, 0, 10}, 0x80000000u, true, 0x4A000000u},
        TransformCase{"opaque alpha", {1, 1, 1, 0, 0, 0, 0, 0}, 0xFF000000u, false, 0xFF000000u},
        TransformCase{
            "stretch", {2.5, 2.5, 2.5, 1, -25, -25, -25, 0}, 0xFF0A6432u, false, 0xFF00E164u}),
    [](const auto& info) { return testName(info.param.name); });

TEST(BitmapColorTransform, TouchesOnlyTheRectangle) {
    Bitmap b(3, 1, false, 0xFF101010u);
    // Red, green and blue are multiplied by 0. The rectangle starts above the bitmap and ends
    // below it, yet only the middle pixel may turn black.
    b.colorTransform({1, -2, 1, 10}, {0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(b.pixels, (std::vector<uint32_t>{0xFF101010u, 0xFF000000u, 0xFF101010u}));
}

struct MatrixCase {
    const char* name;
    // Four rows of five, giving the new red, green, blue and alpha. A row holds the weights of the
    // old red, green, blue and alpha, then an offset in levels.
    ColorMatrix matrix;
    uint32_t in;
    bool transparent;
    uint32_t out;
};

class BitmapColorMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(BitmapColorMatrix, WeighsChannelsAndAddsOffsets) {
    const MatrixCase& c = GetParam();
    // Two equal pixels show that the matrix reaches past the first one and that no result leaks
    // into the next.
    Bitmap b(2, 1, c.transparent, c.in);
    b.applyColorMatrix(c.matrix);
    EXPECT_EQ(b.pixels[0], c.out) << std::hex << b.pixels[0];
    EXPECT_EQ(b.pixels[1], c.out);
}

// The ones stand at 0, 6, 12 and 18, where each row weighs its own channel.
constexpr ColorMatrix IDENTITY = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapColorMatrix,
    testing::Values(MatrixCase{"identity", IDENTITY, 0x7F102030u, true, 0x7F102030u},
                    // Swap red and blue, and add 10 levels of green.
                    MatrixCase{"swap",
                               {0, 0, 1, 0, 0, 0, 1, 0, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0},
                               0xFF102030u,
                               false,
                               0xFF302A10u},
                    // 0.33 × 765 = 252.45 → 252; red and green become 0.
                    MatrixCase{
                        "grey",
                        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.33, 0.33, 0.33, 0, 0, 0, 0, 0, 1, 0},
                        0xFFFFFFFFu,
                        false,
                        0xFF0000FCu},
                    // Alpha weighs into red; 0.5 × 0x81 = 64.5 rounds to 65; negatives clamp to 0.
                    MatrixCase{"alpha",
                               {0, 0, 0, 0.5, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 300, 0, 0, 0, 1, 0},
                               0x81000000u,
                               true,
                               0x814100FFu},
                    MatrixCase{"opaque ignores alpha row",
                               {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
                               0xFF010203u,
                               false,
                               0xFF010203u}),
    [](const auto& info) { return testName(info.param.name); });

TEST(BitmapCopyPixels, CopiesOnlyWhatLiesInsideBoth) {
    const Bitmap source = coordinates(4, 4);
    struct Case {
        BitmapRect rect;
        int dx, dy;
        // Which target pixels (target 3 × 3) receive which source pixel; -1: untouched.
        std::array<int, 9> fromIndex;
    };
    // Source indices count row by row in a 4 × 4 bitmap, so (1, 1) is 5. What is cut from the
    // rectangle's left or top also moves the landing place: {-1, -1, 2, 2} sent to (1, 1) loses
    // one row and one column, and source pixel 0 lands on (2, 2), target index 8.
    const Case cases[] = {
        {{1, 1, 2, 2}, 0, 0, {5, 6, -1, 9, 10, -1, -1, -1, -1}},
        // The rectangle reaches past the source's right and bottom edges.
        {{3, 3, 3, 3}, 0, 0, {15, -1, -1, -1, -1, -1, -1, -1, -1}},
        // ... and past its top-left corner: the part outside keeps the target.
        {{-1, -1, 2, 2}, 1, 1, {-1, -1, -1, -1, -1, -1, -1, -1, 0}},
        // The target position is partly outside the target.
        {{0, 0, 4, 4}, -2, 1, {-1, -1, -1, 2, 3, -1, 6, 7, -1}},
        {{0, 0, 4, 4}, 5, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // A fresh target for each case, in a colour the source does not hold, so an untouched
        // pixel cannot pass for a copied one.
        Bitmap target(3, 3, false, 0xFFABCDEFu);
        target.copyPixels(source, c.rect, c.dx, c.dy);
        for (int i = 0; i < 9; ++i) {
            const uint32_t expected =
                c.fromIndex[i] < 0 ? 0xFFABCDEFu : source.pixels[c.fromIndex[i]];
            EXPECT_EQ(target.pixels[i], expected) << "pixel " << i << " of rect " << c.rect.x;
        }
    }
}

TEST(BitmapCopyPixels, ForcesAlphaIntoOpaqueAndKeepsItOtherwise) {
    const Bitmap source(2, 1, true, HALF_BLUE);
    Bitmap opaque(2, 1, false, 0);
    Bitmap clear(2, 1, true, 0);
    opaque.copyPixels(source, {0, 0, 2, 1}, 0, 0);
    clear.copyPixels(source, {0, 0, 2, 1}, 0, 0);
    EXPECT_EQ(opaque.pixels[1], 0xFF0000FFu);
    EXPECT_EQ(clear.pixels[1], HALF_BLUE);
}

TEST(BitmapCopyPixels, OverlappingCopyWithinOneBitmapActsAsThroughABuffer) {
    struct Case {
        BitmapRect rect;
        int dx, dy;
    };
    // Shifts right, left, down, up and diagonally, all overlapping.
    for (const Case& c :
         {Case{{0, 0, 4, 4}, 1, 0}, Case{{1, 0, 4, 4}, 0, 0}, Case{{0, 0, 4, 4}, 0, 1},
          Case{{0, 1, 5, 4}, 0, 0}, Case{{0, 0, 4, 4}, 1, 1}, Case{{1, 1, 4, 4}, 0, 0}}) {
        Bitmap b = coordinates(5, 5);
        Bitmap expected = b;
        // A separate source cannot overlap its target, so this gives the right answer. Within one
        // bitmap the copying order counts: shifting right by one from left to right would read
        // pixels already overwritten and smear column 0 along the row.
        expected.copyPixels(coordinates(5, 5), c.rect, c.dx, c.dy);
        b.copyPixels(b, c.rect, c.dx, c.dy);
        EXPECT_EQ(b.pixels, expected.pixels)
            << c.rect.x << ", " << c.rect.y << " to " << c.dx << ", " << c.dy;
    }
}

TEST(BitmapArgbBytes, RoundTripRebuildsOpaque) {
    Bitmap b(2, 1, true, 0);
    b.setPixel32(0, 0, 0x11223344u);
    b.setPixel32(1, 0, RED);
    // Four bytes a pixel in the order alpha, red, green, blue, whatever the byte order of the
    // machine.
    const std::vector<uint8_t> bytes = b.toArgbBytes();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0x00, 0x00}));
    // The rebuilt bitmap is opaque, so the alpha 0x11 of the first pixel is lost and becomes 0xFF.
    const Bitmap back = Bitmap::fromArgbBytes(bytes.data(), bytes.size(), 2, 1);
    EXPECT_FALSE(back.transparent);
    EXPECT_EQ(back.pixels, (std::vector<uint32_t>{0xFF223344u, RED}));
}

TEST(BitmapArgbBytes, RejectsBadSizesAndShortBuffers) {
    // 24 bytes hold six pixels. 3 × 2 uses them all and 5 × 1 leaves four over, which is allowed;
    // 7 × 1 would need 28.
    const std::vector<uint8_t> bytes(4 * 6, 0x7F);
    EXPECT_NO_THROW(Bitmap::fromArgbBytes(bytes.data(), bytes.size(), 3, 2));
    EXPECT_NO_THROW(Bitmap::fromArgbBytes(bytes.data(), bytes.size(), 5, 1));
    EXPECT_THROW(Bitmap::fromArgbBytes(bytes.data(), bytes.size(), 7, 1), std::invalid_argument);
    EXPECT_THROW(Bitmap::fromArgbBytes(bytes.data(), bytes.size(), 0, 2), std::invalid_argument);
    EXPECT_THROW(Bitmap::fromArgbBytes(bytes.data(), bytes.size(), 2, -1), std::invalid_argument);
    EXPECT_THROW(Bitmap::fromArgbBytes(nullptr, 0, 1, 1), std::invalid_argument);
}

}  // namespace
