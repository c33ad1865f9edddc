#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Parallel.h"
#include "support/TestSupport.h"

// Drawing through a matrix without rotation or shear, which looks up one
// source position per canvas column and one per canvas row.

namespace {

constexpr uint32_t UNTOUCHED = 0xFF123456u;

// (a × (256 − w) + b × w) / 256 rounded, in each channel.
uint32_t lerp(uint32_t a, uint32_t b, int w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int(a >> shift) & 0xFF, cb = int(b >> shift) & 0xFF;
        out |= uint32_t((ca * (256 - w) + cb * w + 128) >> 8) << shift;
    }
    return out;
}

// What canvas pixel (x, y) becomes by the documented rules, for scales and
// shifts whose arithmetic is exact (powers of two, multiples of 1/256).
uint32_t expectedPixel(const Bitmap& src, const AffineMatrix& m, bool smoothing, int x, int y) {
    const double u = (x + 0.5 - m.tx) / m.a, v = (y + 0.5 - m.ty) / m.d;
    if (u < 0 || u >= src.width || v < 0 || v >= src.height) return UNTOUCHED;
    const int x8 = int(std::floor((u - 0.5) * 256)), y8 = int(std::floor((v - 0.5) * 256));
    auto at = [&](int sx, int sy) {
        return src.getPixel32(std::clamp(sx, 0, src.width - 1), std::clamp(sy, 0, src.height - 1));
    };
    if (!smoothing) return at((x8 + 128) >> 8, (y8 + 128) >> 8);
    const int x0 = x8 >> 8, y0 = y8 >> 8, wx = x8 & 255, wy = y8 & 255;
    return lerp(lerp(at(x0, y0), at(x0 + 1, y0), wx), lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), wx),
                wy);
}

struct ScaleCase {
    const char* name;
    AffineMatrix matrix;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class ScaledDraw : public testing::TestWithParam<std::tuple<ScaleCase, bool>> {};

TEST_P(ScaledDraw, EveryPixelFollowsTheSamplingRules) {
    const auto& [c, smoothing] = GetParam();
    const Bitmap source = randomBitmap(23, 17, 4);
    // Wider than the source's image under each matrix, so that edges and
    // pixels left alone show.
    Bitmap canvas(61, 43, false, UNTOUCHED);
    canvas.draw(source, c.matrix, smoothing);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            ASSERT_EQ(canvas.getPixel32(x, y), expectedPixel(source, c.matrix, smoothing, x, y))
                << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledDraw,
    testing::Combine(testing::Values(ScaleCase{"enlarged", {2, 0, 0, 2, 0.25, 0.5}},
                                     ScaleCase{"wider and flatter", {2, 0, 0, 0.5, 3.5, 1.75}},
                                     // Each column reads its own source column: only rows blend.
                                     ScaleCase{"stretched down only", {1, 0, 0, 2, 0, 0.375}},
                                     ScaleCase{"shifted by fractions", {1, 0, 0, 1, 0.625, -1.125}},
                                     ScaleCase{"mirrored", {-2, 0, 0, 1, 50.5, 2}},
                                     ScaleCase{"shrunk", {0.5, 0, 0, 0.25, 1, 0}},
                                     // A signed zero in the shear terms is still a scale.
                                     ScaleCase{"negative zeros", {4, -0.0, -0.0, 2, -3, 0.5}}),
                     testing::Bool()),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name + (std::get<1>(info.param) ? "_smoothed" : "_nearest");
    });

// Bands of rows each blend their own source rows along x; where the bands
// fall must not show.
TEST(ScaledDrawThreads, AnyThreadCountGivesTheSamePixels) {
    const Bitmap source = randomBitmap(300, 200, 9);
    const AffineMatrix matrices[] = {{2.6, 0, 0, 2.9, 15.5, -7.25}, {1, 0, 0, 3.01, 0, 0.3}};
    for (const AffineMatrix& m : matrices) {
        for (bool smoothing : {false, true}) {
            auto draw = [&] {
                Bitmap canvas(800, 620, false, UNTOUCHED);
                canvas.draw(source, m, smoothing);
                return canvas;
            };
            Parallel::setThreadCount(1);
            const Bitmap single = draw();
            for (int threads : {2, 7}) {
                Parallel::setThreadCount(threads);
                EXPECT_EQ(draw().pixels, single.pixels) << m.a << " " << threads << " threads";
            }
        }
    }
    Parallel::setThreadCount(0);
}

}  // namespace
