/*
 * Checks the Haar transform and the blur score built on it, using grey bitmaps made in memory. The
 * helpers build pictures from given levels or seeded noise, and a box filter turns noise into its
 * out-of-focus twin. The transform is compared entry by entry on a tiny picture, then by size. The
 * scores are checked on patterns whose detail sits at one known scale, so their values can be
 * worked out by hand, and lastly by comparing sharp, blurred and flat pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include "imaging/BlurDetection.h"
#include "support/TestSupport.h"

namespace {

// Expects a level from 0 to 255; a larger one would spill into the next channel. Level 128 gives
// 0xFF808080.
uint32_t grey(int level) {
    const auto v = uint32_t(level);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// Levels are listed row by row, and there must be at least width × height of them, since the
// list's length is not checked.
Bitmap fromLevels(int width, int height, const std::vector<int>& levels) {
    Bitmap b(width, height, false);
    for (int i = 0; i < width * height; ++i)
        b.pixels[std::size_t(i)] = grey(levels[std::size_t(i)]);
    return b;
}

// Grey noise: detail at every scale.
Bitmap noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    Bitmap b(width, height, false);
    for (uint32_t& p : b.pixels)
        p = grey(level(random));
    return b;
}

// A 5 × 5 box average, edges extended: the same picture, out of focus.
Bitmap blurred(const Bitmap& in) {
    // A separate target keeps pixels already averaged out of the sums of those that follow.
    Bitmap out(in.width, in.height, false);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    // Clamping repeats the border, so each sum has 25 terms: at (0, 0) the corner
                    // pixel counts nine times.
                    const int sx = std::clamp(x + dx, 0, in.width - 1);
                    const int sy = std::clamp(y + dy, 0, in.height - 1);
                    sum += int(in.getPixel32(sx, sy) & 0xFF);
                }
            }
            out.setPixel32(x, y, grey(sum / 25));
        }
    }
    return out;
}

TEST(BlurDetectionHaar, OneStepPutsAveragesAndDetailsInTheirQuarters) {
    // With a, b above c, d in each 2 × 2 block, the left block 10, 20, 14, 28 averages 18.
    // Horizontal detail is (10 − 20) / 2 = −5, vertical (10 − 14) / 2 = −2, and diagonal (10 − 17)
    // / 2 = −3.5, where 17 is the mean of b and c. So d counts in the average alone.
    const Bitmap img = fromLevels(4, 2, {10, 20, 30, 50, 14, 28, 30, 40});
    const auto m = BlurDetection::computeHaar(img, 1);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->cols, 4);
    ASSERT_EQ(m->rows, 2);
    // Averages left, horizontal details right; vertical below them, diagonal below right.
    EXPECT_EQ(m->values, (std::vector<double>{18, 37.5, -5, -10, -2, 0, -3.5, -5}));
}

TEST(BlurDetectionHaar, CutsToMultiplesOfTheBlockSize) {
    const auto m = BlurDetection::computeHaar(noise(100, 60, 1), 3);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->cols, 96);
    EXPECT_EQ(m->rows, 56);
}

// Three levels need blocks of 2^3 = 8 pixels, and both sides must hold at least one block. A width
// of 100 halves as 50, 25, 12, 6, 3, 1, so level 7 would need 128 pixels.
struct LevelCase {
    int width, height, lvl;
    bool measured;
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the same namespace
// as the struct.
void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " lvl " << c.lvl;
}

class BlurLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(BlurLevels, GivesNothingPastTheWidthsHalvings) {
    const LevelCase c = GetParam();
    const Bitmap img = noise(c.width, c.height, 2);
    EXPECT_EQ(BlurDetection::getBlur(img, c.lvl).has_value(), c.measured);
    EXPECT_EQ(BlurDetection::computeHaar(img, c.lvl).has_value(), c.measured);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlurLevels,
                         testing::Values(LevelCase{100, 60, 3, true},
                                         LevelCase{100, 60, 7, false},  // 100 halves six times
                                         LevelCase{100, 64, 6, true},
                                         LevelCase{100, 60, 6, false},  // lower than 64
                                         LevelCase{2, 2, 1, true}, LevelCase{1, 8, 1, false},
                                         LevelCase{16, 16, -1, false}),
                         PrintedName());

TEST(BlurDetection, ReadsOnlyTheCutTopLeftPart) {
    Bitmap img = noise(100, 60, 3);
    const auto before = BlurDetection::getBlur(img);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (x >= 96 || y >= 56) img.setPixel32(x, y, grey(255 - (x * y) % 256));
        }
    }
    // Without this check, two empty results would compare equal and pass.
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(BlurDetection::getBlur(img), before);
}

// A one-pixel checkerboard has detail at the finest level only: 127.5 in
// every detail entry, so each kind scores 127.5 / 32 = 3.984 on 64 × 64,
// weighted 2^lvl.
TEST(BlurDetection, WeighsTheFinestLevelMost) {
    std::vector<int> levels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        levels[std::size_t(i)] = ((i % 64 + i / 64) % 2) * 255;
    const Bitmap board = fromLevels(64, 64, levels);
    // One level weighs the finest detail by 2, three levels by 8: 3.984 × 8 = 31.872.
    for (const auto& [lvl, score] : {std::pair{1, 7.968}, std::pair{3, 31.872}}) {
        const auto blur = BlurDetection::getBlur(board, lvl);
        ASSERT_TRUE(blur.has_value());
        for (double s : *blur)
            EXPECT_DOUBLE_EQ(s, score) << "lvl " << lvl;
    }
}

// Patterns of squares or stripes `side` pixels wide have detail at one
// coarser level only: 127.5 in each of its entries of that kind, read as
// √(entries) × 127.5 / entries, rounded to thousandths, then weighted by
// 2^(lvl − level). Detail coarser than the levels measured counts nothing.
TEST(BlurDetection, ScoresEachCoarserLevelInItsOwnQuarters) {
    struct Case {
        const char* what;
        int side;
        bool stripes;  // columns only: horizontal detail, half as much diagonal
        int lvl;
        std::array<double, 3> scores;
    };
    // Levels count from zero in the weight, so the second level of three weighs 2^(3 − 1) = 4.
    // Squares two pixels wide give 16 × 16 entries: 127.5 / 16 rounds to 7.969, times 4 is 31.876.
    // The columns' diagonal is 63.75 / 16, rounded to 3.984, hence 15.936 and not 15.938.
    const Case cases[] = {
        {"2-pixel squares, second level", 2, false, 3, {31.876, 31.876, 31.876}},
        {"2-pixel squares, weighed less with fewer levels", 2, false, 2, {15.938, 15.938, 15.938}},
        {"4-pixel squares, third level", 4, false, 3, {31.876, 31.876, 31.876}},
        {"4-pixel squares, past the levels measured", 4, false, 2, {0, 0, 0}},
        {"2-pixel columns", 2, true, 3, {31.876, 0, 15.936}},
        {"4-pixel columns", 4, true, 3, {31.876, 0, 15.938}},
    };
    for (const Case& c : cases) {
        std::vector<int> levels(64 * 64);
        for (int i = 0; i < 64 * 64; ++i) {
            const int column = i % 64 / c.side, row = i / 64 / c.side;
            levels[std::size_t(i)] = ((c.stripes ? column : column + row) % 2) * 255;
        }
        const auto blur = BlurDetection::getBlur(fromLevels(64, 64, levels), c.lvl);
        ASSERT_TRUE(blur.has_value()) << c.what;
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ((*blur)[k], c.scores[k]) << c.what << ", kind " << k;
    }
}

TEST(BlurDetection, ABlurredCopyScoresLower) {
    // Both sides are multiples of 8, so three levels cut nothing off.
    const Bitmap sharp = noise(128, 96, 4);
    const auto sharpScore = BlurDetection::getBlur(sharp);
    const auto blurScore = BlurDetection::getBlur(blurred(sharp));
    ASSERT_TRUE(sharpScore.has_value());
    ASSERT_TRUE(blurScore.has_value());
    for (int k = 0; k < 3; ++k)
        EXPECT_LT((*blurScore)[k], (*sharpScore)[k] / 2) << k;
    const auto flat = BlurDetection::getBlur(Bitmap(128, 96, false, grey(90)));
    // An empty optional differs from any array, so this also checks that a flat picture is
    // measured.
    EXPECT_EQ(flat, (std::array<double, 3>{0, 0, 0}));
}

}  // namespace
