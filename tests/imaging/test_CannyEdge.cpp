#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/CannyEdge.h"

namespace {

constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// A grey level the same in red, green and blue.
uint32_t grey(int level) {
    return 0xFF000000u | uint32_t(level) * 0x010101u;
}

// Every row (or, transposed, every column) follows the same level profile.
Bitmap ramp(const std::vector<int>& profile, int across, bool vertical) {
    const int n = int(profile.size());
    Bitmap b(vertical ? across : n, vertical ? n : across, false);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x)
            b.setPixel32(x, y, grey(profile[vertical ? y : x]));
    }
    return b;
}

// The positions of the white pixels, as linear indices.
std::vector<int> whites(const Bitmap& map) {
    std::vector<int> out;
    for (std::size_t i = 0; i < map.pixels.size(); ++i) {
        if (map.pixels[i] == WHITE) out.push_back(int(i));
    }
    return out;
}

void expectOnlyBlackAndWhite(const Bitmap& map) {
    for (uint32_t p : map.pixels)
        ASSERT_TRUE(p == BLACK || p == WHITE) << std::hex << p;
}

TEST(CannyEdge, UniformBitmapGivesNoEdgeForAnyThreshold) {
    for (double threshold : {0.0, 0.3, 1.9, 5.0}) {
        for (int level : {0, 128, 255}) {
            Bitmap image(9, 7, false, grey(level));
            CannyEdge canny;
            EXPECT_TRUE(whites(canny.traiteBitmap(image, threshold)).empty())
                << level << " at " << threshold;
        }
    }
}

TEST(CannyEdge, OneOrTwoRowsGiveNoEdge) {
    for (int rows : {1, 2}) {
        Bitmap image = ramp({0, 0, 10, 60, 120, 130, 130}, rows, false);
        CannyEdge canny;
        const Bitmap map = canny.traiteBitmap(image, 0);
        EXPECT_EQ(map.height, rows);
        EXPECT_TRUE(whites(map).empty()) << rows << " rows";
    }
}

// Greys of 0, 0, 10, 60, 120, 130, 130 (the grey conversion keeps levels this
// low) peak in magnitude at the middle index (110, against 60 and 70 beside).
const std::vector<int> RAMP = {0, 0, 10, 61, 121, 131, 131};

TEST(CannyEdge, VerticalRampMarksItsSteepestColumnInsideTheIndexRange) {
    Bitmap image = ramp(RAMP, 6, false);
    CannyEdge canny;
    const Bitmap map = canny.traiteBitmap(image, 5);
    expectOnlyBlackAndWhite(map);
    // Column 3 of rows 1 to 4; the first and last rows are outside the range.
    EXPECT_EQ(whites(map), (std::vector<int>{7 + 3, 14 + 3, 21 + 3, 28 + 3}));
}

TEST(CannyEdge, HorizontalRampMarksItsSteepestRow) {
    Bitmap image = ramp(RAMP, 6, true);
    CannyEdge canny;
    const Bitmap map = canny.traiteBitmap(image, 5);
    // Row 3, compared along the diagonal up-right / down-left (s = w − 1).
    // Its first and last pixels are each other's neighbour by linear index
    // (the step wraps across the row's end), equal, so both stay black.
    std::vector<int> expected;
    for (int x = 1; x < 5; ++x)
        expected.push_back(3 * 6 + x);
    EXPECT_EQ(whites(map), expected);
}

TEST(CannyEdge, ThresholdFiveNeedsAMagnitudeOfSix) {
    struct Case {
        std::vector<int> profile;
        bool edge;
    };
    // The steepest column's magnitude is the level difference across it.
    for (const Case& c : {Case{{0, 0, 0, 2, 5, 5, 5}, false}, Case{{0, 0, 0, 2, 6, 6, 6}, true}}) {
        Bitmap image = ramp(c.profile, 5, false);
        CannyEdge canny;
        EXPECT_EQ(whites(canny.traiteBitmap(image, 5)).empty(), !c.edge) << c.profile[4];
    }
}

TEST(CannyEdge, SharpStepSaturatesBothSidesEquallySoNothingSurvives) {
    // Black to white in one pixel: both columns of the step read the lowest
    // level, gx = -127, and an equal neighbour keeps each black.
    for (bool vertical : {false, true}) {
        Bitmap image = ramp({0, 0, 0, 255, 255, 255}, 6, vertical);
        CannyEdge canny;
        EXPECT_TRUE(whites(canny.traiteBitmap(image, 5)).empty()) << vertical;
    }
}

TEST(CannyEdge, LeavesTheInputGreyInBlueAndRecordsTheCall) {
    Bitmap image(4, 3, false, 0xFFFFFFFFu);
    image.setPixel32(1, 1, 0xFF102030u);
    CannyEdge canny;
    const Bitmap map = canny.traiteBitmap(image, 5);
    EXPECT_EQ(image.getPixel32(0, 0), 0xFF0000FCu);  // 0.99 × 255 = 252.45
    EXPECT_EQ(image.getPixel32(1, 1), 0xFF000020u);  // 0.33 × 96 = 31.68
    EXPECT_EQ(canny.img_w, 4);
    EXPECT_EQ(canny.img_h, 3);
    EXPECT_EQ((std::array{canny.zoneRectangle.x, canny.zoneRectangle.y, canny.zoneRectangle.width,
                          canny.zoneRectangle.height}),
              (std::array{0, 0, 4, 3}));
    EXPECT_TRUE(map.transparent);
    ASSERT_TRUE(canny.maxs.has_value());
    EXPECT_EQ(canny.maxs->pixels, map.pixels);
}

// The edge map worked out in plain real arithmetic: grey levels, gradients
// scaled into bytes, then a pixel kept where its magnitude passes the
// threshold and tops both neighbours along the gradient.
std::vector<uint32_t> modelEdges(const Bitmap& colour, double threshold) {
    const int w = colour.width, h = colour.height;
    std::vector<double> g(std::size_t(w) * h);
    for (std::size_t i = 0; i < g.size(); ++i) {
        const uint32_t p = colour.pixels[i];
        const double sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        g[i] = std::floor(std::clamp(0.33 * sum, 0.0, 255.0) + 0.5);
    }
    auto at = [&](int x, int y) {
        return g[std::size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    };
    std::vector<int> gx(g.size()), gy(g.size()), m(g.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double sx = at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1) -
                              at(x + 1, y - 1) - 2 * at(x + 1, y) - at(x + 1, y + 1);
            const double sy = at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1) -
                              at(x - 1, y + 1) - 2 * at(x, y + 1) - at(x + 1, y + 1);
            const std::size_t p = std::size_t(y) * w + x;
            gx[p] = int(std::floor(std::clamp(sx / 4 + 128, 0.0, 255.0) + 0.5)) - 127;
            gy[p] = int(std::floor(std::clamp(sy / 4 + 128, 0.0, 255.0) + 0.5)) - 127;
            m[p] = std::abs(gx[p]) + std::abs(gy[p]);
        }
    }
    std::vector<uint32_t> out(g.size(), BLACK);
    for (long p = w + 1; p <= long(g.size()) - w - 2; ++p) {
        if (!(m[p] > threshold)) continue;
        const long s = gy[p] == 0 ? 1 : gx[p] == 0 ? w : (gx[p] > 0) == (gy[p] > 0) ? w + 1 : w - 1;
        if (m[p + s] < m[p] && m[p - s] < m[p]) out[p] = WHITE;
    }
    return out;
}

TEST(CannyEdge, MatchesARealArithmeticModelOnBlurredNoise) {
    std::mt19937 rng(21);
    // Narrow sizes put compared pixels past the last whole group of eight.
    for (auto [w, h] : {std::pair{88, 66}, {13, 41}, {3, 3}, {5, 3}, {3, 5}}) {
        Bitmap image(w, h, false);
        for (uint32_t& p : image.pixels)
            p = uint32_t(rng()) | 0xFF000000u;
        image.boxBlur(3, 3, 3);
        const Bitmap colour = image;
        CannyEdge canny;
        const Bitmap map = canny.traiteBitmap(image, 5);
        EXPECT_EQ(map.pixels, modelEdges(colour, 5)) << w << " x " << h;
        EXPECT_FALSE(whites(map).empty() && w > 3);
    }
}

}  // namespace
