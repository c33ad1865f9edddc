#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Parallel.h"
#include "support/TestSupport.h"

namespace {

// One row of blue levels, opaque.
Bitmap blueRow(const std::vector<int>& levels) {
    Bitmap b(int(levels.size()), 1, false);
    for (std::size_t i = 0; i < levels.size(); ++i)
        b.pixels[i] = 0xFF000000u | uint32_t(levels[i]);
    return b;
}

std::vector<int> blueOf(const Bitmap& b) {
    std::vector<int> out;
    for (uint32_t p : b.pixels)
        out.push_back(int(p & 0xFF));
    return out;
}

Bitmap transposed(const Bitmap& b) {
    Bitmap t(b.height, b.width, b.transparent);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x)
            t.pixels[std::size_t(x) * b.height + y] = b.getPixel32(x, y);
    }
    return t;
}

// The box blur as its documentation states it, one tap at a time: each
// pass weighs the whole 2-D box and rounds once.
Bitmap referenceBoxBlur(Bitmap b, double blurX, double blurY, int passes) {
    // Weights of one axis from -half to +half, and their total.
    auto axis = [](double blur, std::vector<int>& weights) {
        const int n = blur >= 1.5 ? std::min(255, int(std::lround(blur))) : 1;
        weights.assign(n / 2 * 2 + 1, n % 2 == 0 ? 2 : 1);
        if (n % 2 == 0) weights.front() = weights.back() = 1;
        int total = 0;
        for (int v : weights)
            total += v;
        return total;
    };
    std::vector<int> wx, wy;
    const long divisor = long(axis(blurX, wx)) * axis(blurY, wy);
    const int hx = int(wx.size()) / 2, hy = int(wy.size()) / 2;
    for (int p = 0; p < passes; ++p) {
        Bitmap out = b;
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                uint32_t result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    long sum = 0;
                    for (int j = -hy; j <= hy; ++j) {
                        for (int i = -hx; i <= hx; ++i) {
                            const int sx = std::clamp(x + i, 0, b.width - 1);
                            const int sy = std::clamp(y + j, 0, b.height - 1);
                            sum += long(wx[i + hx]) * wy[j + hy] *
                                   long((b.getPixel32(sx, sy) >> shift) & 0xFF);
                        }
                    }
                    result |= uint32_t((2 * sum + divisor) / (2 * divisor)) << shift;
                }
                out.pixels[std::size_t(y) * b.width + x] = result;
            }
        }
        b = out;
    }
    return b;
}

struct BlurRowCase {
    const char* name;
    double blur;
    int passes;
    std::vector<int> in, out;
};

class BoxBlurRow : public testing::TestWithParam<BlurRowCase> {};

TEST_P(BoxBlurRow, SpreadsLevelsAsTheBoxSays) {
    const BlurRowCase& c = GetParam();
    Bitmap row = blueRow(c.in);
    row.boxBlur(c.blur, 0, c.passes);
    EXPECT_EQ(blueOf(row), c.out);
    // The same along a column.
    Bitmap column = transposed(blueRow(c.in));
    column.boxBlur(0, c.blur, c.passes);
    EXPECT_EQ(blueOf(column), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxBlurRow,
    testing::Values(
        BlurRowCase{"odd", 3, 1, {0, 0, 0, 255, 0, 0, 0}, {0, 0, 85, 85, 85, 0, 0}},
        // An even box: half taps at both ends keep it centred; 127.5 rounds up.
        BlurRowCase{"even", 2, 1, {0, 0, 0, 255, 0, 0, 0}, {0, 0, 64, 128, 64, 0, 0}},
        BlurRowCase{"rounded up to even", 1.5, 1, {0, 0, 255, 0, 0}, {0, 64, 128, 64, 0}},
        BlurRowCase{"below two", 1.49, 3, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},
        BlurRowCase{"no passes", 3, 0, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},
        // Past the edges the edge pixels repeat.
        BlurRowCase{"edges extended", 3, 1, {255, 0, 0, 0, 90}, {170, 85, 0, 30, 60}},
        BlurRowCase{"wider than the row", 9, 1, {0, 90}, {40, 50}},
        BlurRowCase{
            "three passes", 3, 3, {0, 0, 0, 0, 243, 0, 0, 0, 0}, {0, 9, 27, 54, 63, 54, 27, 9, 0}},
        BlurRowCase{"uniform stays", 5, 3, {77, 77, 77, 77}, {77, 77, 77, 77}}),
    [](const auto& info) { return testName(info.param.name); });

TEST(BoxBlur, MatchesTheTapByTapDefinition) {
    struct Case {
        double bx, by;
        int passes;
        bool transparent;
    };
    for (const Case& c : {Case{3, 3, 3, false}, Case{2, 5, 1, true}, Case{8, 1, 2, false},
                          Case{0, 4, 3, true}, Case{13, 7, 3, false}, Case{17, 16, 1, false},
                          Case{40, 3, 1, true}, Case{300, 2, 1, false}, Case{300, 17, 1, true}}) {
        const Bitmap in = randomBitmap(37, 23, 11, c.transparent);
        Bitmap fast = in;
        fast.boxBlur(c.bx, c.by, c.passes);
        const Bitmap expected = referenceBoxBlur(in, c.bx, c.by, c.passes);
        EXPECT_EQ(fast.pixels, expected.pixels) << c.bx << " x " << c.by;
    }
}

TEST(BoxBlur, OpaqueStaysOpaqueAndNaNChangesNothing) {
    const Bitmap in = randomBitmap(9, 9, 3, false);
    Bitmap b = in;
    b.boxBlur(std::nan(""), std::nan(""), 3);
    EXPECT_EQ(b.pixels, in.pixels);
    b.boxBlur(4, 4, 3);
    for (uint32_t p : b.pixels)
        EXPECT_EQ(p >> 24, 0xFFu);
}

struct ConvolutionCase {
    const char* name;
    std::array<double, 9> weights;
    double divisor, bias;
    std::vector<int> in;  // 3 × 3 blue levels, reading order
    std::vector<int> out;
};

class Convolution : public testing::TestWithParam<ConvolutionCase> {};

TEST_P(Convolution, WeighsTheNeighbourhood) {
    const ConvolutionCase& c = GetParam();
    Bitmap b(3, 3, false);
    for (int i = 0; i < 9; ++i)
        b.pixels[i] = 0xFF000000u | uint32_t(c.in[i]);
    EXPECT_EQ(blueOf(b.convolve3x3(c.weights, c.divisor, c.bias)), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Convolution,
    testing::Values(ConvolutionCase{"identity",
                                    {0, 0, 0, 0, 1, 0, 0, 0, 0},
                                    1,
                                    0,
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9},
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                    // Reading order: the first weight takes the pixel above and to the left.
                    ConvolutionCase{"up left",
                                    {1, 0, 0, 0, 0, 0, 0, 0, 0},
                                    1,
                                    0,
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9},
                                    {1, 1, 2, 1, 1, 2, 4, 4, 5}},
                    ConvolutionCase{"down right",
                                    {0, 0, 0, 0, 0, 0, 0, 0, 1},
                                    1,
                                    0,
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9},
                                    {5, 6, 6, 8, 9, 9, 8, 9, 9}},
                    // Left column minus right column, over 4, plus 128.
                    ConvolutionCase{"horizontal gradient",
                                    {1, 0, -1, 2, 0, -2, 1, 0, -1},
                                    4,
                                    128,
                                    {0, 0, 200, 0, 0, 200, 0, 0, 200},
                                    {128, 0, 0, 128, 0, 0, 128, 0, 0}},
                    ConvolutionCase{"vertical gradient",
                                    {1, 2, 1, 0, 0, 0, -1, -2, -1},
                                    4,
                                    128,
                                    {10, 10, 10, 10, 10, 10, 30, 30, 30},
                                    {128, 128, 128, 108, 108, 108, 108, 108, 108}},
                    // 1.5 rounds to 2, 2.5 to 3; a sum past 255 clamps.
                    ConvolutionCase{"rounding and clamp",
                                    {0, 0, 0, 0, 1, 0, 0, 0, 0},
                                    2,
                                    0,
                                    {3, 5, 0, 0, 0, 0, 0, 0, 0},
                                    {2, 3, 0, 0, 0, 0, 0, 0, 0}},
                    // Every neighbourhood that holds the dark corner falls below 0.
                    ConvolutionCase{"clamps at zero",
                                    {1, 1, 1, 1, 1, 1, 1, 1, 1},
                                    1,
                                    -2100,
                                    {255, 255, 255, 255, 255, 255, 255, 255, 0},
                                    {195, 195, 195, 195, 0, 0, 195, 0, 0}},
                    ConvolutionCase{"clamps at 255",
                                    {0, 0, 0, 0, 2, 0, 0, 0, 0},
                                    1,
                                    10,
                                    {200, 5, 0, 0, 0, 0, 0, 0, 0},
                                    {255, 20, 10, 10, 10, 10, 10, 10, 10}},
                    ConvolutionCase{"zero divisor counts as one",
                                    {0, 0, 0, 0, 1, 0, 0, 0, 0},
                                    0,
                                    1,
                                    {3, 5, 0, 0, 0, 0, 0, 0, 0},
                                    {4, 6, 1, 1, 1, 1, 1, 1, 1}}),
    [](const auto& info) { return testName(info.param.name); });

TEST(Convolution, WorksOnEachChannelAndKeepsAlpha) {
    Bitmap b(1, 1, true, 0x40102030u);
    const Bitmap out = b.convolve3x3({0, 0, 0, 0, 2, 0, 0, 0, 0}, 1, 1);
    EXPECT_TRUE(out.transparent);
    EXPECT_EQ(out.pixels[0], 0x40214161u);
}

TEST(Convolution, SinglePixelBitmapTakesItselfAsEveryNeighbour) {
    Bitmap b(1, 1, false, 0xFF0A0B0Cu);
    const Bitmap out = b.convolve3x3({1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0);
    EXPECT_EQ(out.pixels[0], 0xFF0A0B0Cu);
}

TEST(Convolution, MatchesTheDefinitionOnARandomBitmap) {
    struct Case {
        std::array<double, 9> weights;
        double divisor, bias;
    };
    // Real weights, whole weights over an odd or negative divisor, and whole
    // weights over a power of two: each takes its own way through the code.
    const Case cases[] = {{{1, 0, -1, 2, 0.5, -2, 1, 0, -1.25}, 3, 100},
                          {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, -7.5},
                          {{0, -1, 0, -1, 5, -1, 0, -1, 0}, -2, 200},
                          {{1, 0, -1, 2, 0, -2, 1, 0, -1}, 4, 128},
                          {{-3, 1, 7, 2, -9, 0, 4, 1, -1}, 8, 0.375}};
    const Bitmap in = randomBitmap(31, 17, 5, true);
    for (const Case& c : cases) {
        const Bitmap out = in.convolve3x3(c.weights, c.divisor, c.bias);
        for (int y = 0; y < in.height; ++y) {
            for (int x = 0; x < in.width; ++x) {
                uint32_t expected = in.getPixel32(x, y) & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    double sum = 0;
                    for (int j = 0; j < 3; ++j) {
                        for (int i = 0; i < 3; ++i) {
                            const int sx = std::clamp(x + i - 1, 0, in.width - 1);
                            const int sy = std::clamp(y + j - 1, 0, in.height - 1);
                            sum += c.weights[j * 3 + i] *
                                   double((in.getPixel32(sx, sy) >> shift) & 0xFF);
                        }
                    }
                    const double v = sum / c.divisor + c.bias;
                    const double level = v <= 0 ? 0 : v >= 255 ? 255 : std::floor(v + 0.5);
                    expected |= uint32_t(level) << shift;
                }
                ASSERT_EQ(out.getPixel32(x, y), expected)
                    << x << ", " << y << " over " << c.divisor << " + " << c.bias;
            }
        }
    }
}

// Restores the default thread count when a test ends.
class ThreadCounts : public testing::Test {
  protected:
    void TearDown() override { Parallel::setThreadCount(0); }

    template <typename Op>
    void expectSameForAnyThreadCount(Op op) {
        const Bitmap in = randomBitmap(701, 433, 17, false);
        Parallel::setThreadCount(1);
        const Bitmap single = op(in);
        for (int threads : {3, 8}) {
            Parallel::setThreadCount(threads);
            EXPECT_EQ(op(in).pixels, single.pixels) << threads << " threads";
        }
    }
};

TEST_F(ThreadCounts, BoxBlurIsTheSame) {
    expectSameForAnyThreadCount([](Bitmap b) {
        b.boxBlur(5, 3, 3);
        return b;
    });
}

TEST_F(ThreadCounts, ConvolutionIsTheSame) {
    expectSameForAnyThreadCount([](const Bitmap& b) {
        return b.convolve3x3({1, 2, 1, 0, 0, 0, -1, -2, -1}, 4, 128);
    });
}

TEST_F(ThreadCounts, ColourOperationsAreTheSame) {
    expectSameForAnyThreadCount([](Bitmap b) {
        b.applyColorMatrix({0.2, 0.7, 0.1, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 1, 0});
        b.colorTransform({10, 10, 600, 400}, {1.5, 1, 0.5, 1, -20, 0, 7, 0});
        return b;
    });
}

}  // namespace
