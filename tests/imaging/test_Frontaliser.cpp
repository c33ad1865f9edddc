/*
 * Checks the straightening of a photographed page by ExtractionCarte::frontaliser, and the
 * Homography shape, against a projective map solved independently here. Size cases compare the
 * output's dimensions, or its absence, with hand-computed figures. Mapping cases push a smooth
 * photo through frontaliser, then send the output's pixel centres through ReferenceMapping and
 * sample the photo there. The Homography tests read the shape's lists directly and then draw it on
 * a canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/ExtractionCarte.h"
#include "imaging/Homography.h"
#include "platform/Parallel.h"

namespace {

// A smooth, everywhere-different photo: bilinear sampling of it is well
// defined to within a level, so two correct mappings agree closely.
Bitmap smoothPhoto(int width, int height) {
    Bitmap b(width, height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Sine and cosine stay within −1..1, so the channels lie in 28..228: the conversion to
            // unsigned never meets a negative value, and no channel spills into its neighbour's
            // bits.
            const auto r = uint32_t(128 + 100 * std::sin(x / 23.0 + y / 41.0));
            const auto g = uint32_t(128 + 100 * std::cos(x / 37.0 - y / 19.0));
            const auto bl = uint32_t(128 + 100 * std::sin((x + 2 * y) / 53.0));
            b.setPixel32(x, y, 0xFF000000u | r << 16 | g << 8 | bl);
        }
    }
    return b;
}

// The projective map taking the rectangle (0, 0)–(w, h) onto q0..q3, solved
// from its eight equations: x = (h0 X + h1 Y + h2) / (h6 X + h7 Y + 1), and
// likewise y with h3, h4, h5.
class ReferenceMapping {
  public:
    // Multiplying an equation by its denominator makes it linear in the eight unknowns, so the
    // four corners give eight rows: x at 2i, y at 2i + 1, with the right-hand side in column 8.
    // Corner (100, 0) sent to (281, 48) gives the x row 100, 0, 1, 0, 0, 0, −28100, 0, 281. The
    // corners must leave the system solvable, as a zero pivot would fill h_ with infinities or
    // NaN.
    ReferenceMapping(double w, double h, const std::array<Point2D, 4>& q) {
        const Point2D rect[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        double m[8][9] = {};
        for (int i = 0; i < 4; ++i) {
            const double X = rect[i].x, Y = rect[i].y, x = q[i].x, y = q[i].y;
            const double rowX[9] = {X, Y, 1, 0, 0, 0, -X * x, -Y * x, x};
            const double rowY[9] = {0, 0, 0, X, Y, 1, -X * y, -Y * y, y};
            for (int k = 0; k < 9; ++k) {
                m[2 * i][k] = rowX[k];
                m[2 * i + 1][k] = rowY[k];
            }
        }
        // Gaussian elimination with partial pivoting.
        for (int col = 0; col < 8; ++col) {
            // The row swap is needed from the first column on: corner (0, 0) puts 0 in m[0][0],
            // and dividing by it would ruin the whole solution.
            int pivot = col;
            for (int r = col + 1; r < 8; ++r) {
                if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
            }
            std::swap(m[col], m[pivot]);
            // Clears the column above the pivot as well as below it, so the matrix ends diagonal
            // and needs no back substitution.
            for (int r = 0; r < 8; ++r) {
                if (r == col) continue;
                const double f = m[r][col] / m[col][col];
                for (int k = col; k < 9; ++k)
                    m[r][k] -= f * m[col][k];
            }
        }
        for (int i = 0; i < 8; ++i)
            h_[i] = m[i][8] / m[i][i];
    }

    Point2D operator()(double X, double Y) const {
        const double den = h_[6] * X + h_[7] * Y + 1;
        return {(h_[0] * X + h_[1] * Y + h_[2]) / den, (h_[3] * X + h_[4] * Y + h_[5]) / den};
    }

  private:
    double h_[8] = {};
};

// Bilinear level of one channel at a real position, pixel centres at + 0.5,
// edges extended.
double sampleChannel(const Bitmap& b, Point2D p, int shift) {
    // Position 10.75 becomes 10.25, so the result is three quarters of pixel 10 and one quarter of
    // pixel 11. Rounding down with floor, not toward zero, keeps the weights in 0..1 for negative
    // positions too.
    const double fx = p.x - 0.5, fy = p.y - 0.5;
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const double wx = fx - x0, wy = fy - y0;
    const auto at = [&](double x, double y) {
        // Clamping happens on the double, before the cast, so a position far outside the photo
        // repeats the border pixel instead of overflowing an int.
        const int cx = int(std::clamp(x, 0.0, double(b.width - 1)));
        const int cy = int(std::clamp(y, 0.0, double(b.height - 1)));
        return double((b.getPixel32(cx, cy) >> shift) & 0xFF);
    };
    const double top = at(x0, y0) * (1 - wx) + at(x0 + 1, y0) * wx;
    const double bottom = at(x0, y0 + 1) * (1 - wx) + at(x0 + 1, y0 + 1) * wx;
    return top * (1 - wy) + bottom * wy;
}

// Mean absolute difference per channel between out and the reference
// mapping of the page, leaving a band of `margin` pixels at the borders.
std::array<double, 3> meanDifference(const Bitmap& out, const Bitmap& photo,
                                     const ReferenceMapping& map, int margin) {
    // The picture must be more than 2 × margin wide and high. Otherwise count stays 0, the means
    // become NaN, and the caller's less-than check fails.
    std::array<double, 3> sum{0, 0, 0};
    long count = 0;
    for (int y = margin; y < out.height - margin; ++y) {
        for (int x = margin; x < out.width - margin; ++x) {
            const Point2D p = map(x + 0.5, y + 0.5);
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                sum[c] += std::abs(double((out.getPixel32(x, y) >> shift) & 0xFF) -
                                   sampleChannel(photo, p, shift));
            }
            ++count;
        }
    }
    for (double& s : sum)
        s /= double(count);
    return sum;
}

struct SizeCase {
    std::string name;
    int photoWidth, photoHeight;
    std::vector<Point2D> points;
    std::optional<std::pair<int, int>> size;  // nothing: no bitmap expected
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class FrontaliserSize : public testing::TestWithParam<SizeCase> {};

TEST_P(FrontaliserSize, GivesTheComputedSizeOrNothing) {
    const SizeCase& c = GetParam();
    const Bitmap photo(c.photoWidth, c.photoHeight, false, 0xFF808080u);
    const std::optional<Bitmap> out = ExtractionCarte::frontaliser(photo, c.points);
    // Presence is compared first, so past the early return both optionals hold a value and can be
    // dereferenced.
    ASSERT_EQ(out.has_value(), c.size.has_value());
    if (!out) return;
    EXPECT_EQ(out->width, c.size->first);
    EXPECT_EQ(out->height, c.size->second);
    EXPECT_FALSE(out->transparent);
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

// The width is the photo's larger side W and the height is W ÷ A × B, where A and B are the mean
// lengths of the horizontal and vertical sides. So 200 ÷ 100 × 50 = 100, and 300 ÷ 50 × 25 = 150.
// The limit applies before truncation: 5000 passes, 5000.01 does not. A height of 800.5 becomes
// 800, while 0.4 gives nothing. In flatSides A is 0, which makes the quotient infinite.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontaliserSize,
    testing::Values(
        SizeCase{"quarter", 200, 100, {{0, 0}, {100, 0}, {100, 50}, {0, 50}}, {{200, 100}}},
        SizeCase{
            "widthIsTheLargerSide", 100, 300, {{0, 0}, {50, 0}, {50, 25}, {0, 25}}, {{300, 150}}},
        SizeCase{"heightAbove5000", 1920, 1080, {{0, 0}, {300, 0}, {300, 800}, {0, 800}}, {}},
        SizeCase{"height5000", 100, 50, {{0, 0}, {1, 0}, {1, 50}, {0, 50}}, {{100, 5000}}},
        SizeCase{"heightJustAbove5000", 100, 50, {{0, 0}, {1, 0}, {1, 50.0001}, {0, 50.0001}}, {}},
        SizeCase{"nonWholeHeight",
                 200,
                 100,
                 {{0, 0}, {100, 0}, {100, 400.25}, {0, 400.25}},
                 {{200, 800}}},
        SizeCase{"heightBelowOnePixel", 200, 100, {{0, 0}, {100, 0}, {100, 0.2}, {0, 0.2}}, {}},
        SizeCase{"flatSides", 200, 100, {{10, 10}, {10, 10}, {10, 50}, {10, 50}}, {}},
        SizeCase{"allCornersTogether", 200, 100, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {}},
        SizeCase{"cornerNotANumber", 200, 100, {{0, 0}, {NaN, 0}, {100, 50}, {0, 50}}, {}},
        SizeCase{"fewerThanFourPoints", 200, 100, {{0, 0}, {100, 0}, {100, 50}}, {}},
        SizeCase{"pointsPastTheFourthIgnored",
                 200,
                 100,
                 {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {-1e9, 7}},
                 {{200, 100}}}),
    [](const auto& info) { return info.param.name; });

struct MappingCase {
    std::string name;
    int photoWidth, photoHeight;
    std::array<Point2D, 4> corners;
};

void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.name;
}

class FrontaliserMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(FrontaliserMapping, MatchesTheProjectiveMapOfTheCorners) {
    const MappingCase& c = GetParam();
    const Bitmap photo = smoothPhoto(c.photoWidth, c.photoHeight);
    const std::vector<Point2D> points(c.corners.begin(), c.corners.end());
    const std::optional<Bitmap> out = ExtractionCarte::frontaliser(photo, points);
    ASSERT_TRUE(out.has_value());
    // The last stretch to the real height makes the whole a projective map of
    // the rectangle W × H, whole or not.
    const auto side = [](Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const Point2D* q = c.corners.data();
    // For tiltedPage the top and bottom sides average about 232.08 and the left and right ones
    // about 179.07, so the reference height is 320 ÷ 232.08 × 179.07, about 246.9.
    const double A = (side(q[0], q[1]) + side(q[2], q[3])) / 2;
    const double B = (side(q[0], q[3]) + side(q[2], q[1])) / 2;
    const double W = std::max(c.photoWidth, c.photoHeight);
    const ReferenceMapping map(W, W / A * B, c.corners);
    for (double d : meanDifference(*out, photo, map, 3))
        EXPECT_LT(d, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Quadrilaterals, FrontaliserMapping,
    testing::Values(
        MappingCase{"quarterEnlargedTwice", 200, 100, {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}}},
        MappingCase{"tiltedPage", 320, 240, {{{52, 21}, {281, 48}, {263, 226}, {31, 199}}}},
        MappingCase{"strongPerspective", 300, 400, {{{120, 40}, {190, 45}, {290, 380}, {10, 370}}}},
        MappingCase{
            "cornersPastTheEdges", 240, 180, {{{-20, -10}, {250, 5}, {230, 200}, {10, 170}}}},
        MappingCase{"nonWholeHeight", 200, 100, {{{0, 0}, {100, 0}, {100, 400.25}, {0, 400.25}}}}),
    [](const auto& info) { return info.param.name; });

TEST(Frontaliser, ThePhotosOwnCornersGiveThePhotoBack) {
    const Bitmap photo = smoothPhoto(320, 240);
    const auto out = ExtractionCarte::frontaliser(photo, {{0, 0}, {320, 0}, {320, 240}, {0, 240}});
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->width, 320);
    ASSERT_EQ(out->height, 240);
    // The size checks above make one index valid in both buffers. All four channels are compared,
    // alpha included, as ints, because an unsigned difference would wrap below zero.
    for (std::size_t i = 0; i < photo.pixels.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int got = int((out->pixels[i] >> shift) & 0xFF);
            const int want = int((photo.pixels[i] >> shift) & 0xFF);
            ASSERT_LE(std::abs(got - want), 1) << "pixel " << i;
        }
    }
}

// Diagonals p0–p2 and p1–p3 both horizontal: the crossing falls back to the
// corners' mean and the page is still drawn.
TEST(Frontaliser, ParallelDiagonalsStillDraw) {
    const Bitmap photo(200, 100, false, 0xFF2040A0u);
    const auto out =
        ExtractionCarte::frontaliser(photo, {{20, 20}, {180, 80}, {180, 20}, {20, 80}});
    ASSERT_TRUE(out.has_value());
    // Both long sides measure √(160² + 60²) ≈ 170.88 and both short ones 60, so the height is 200
    // ÷ 170.88 × 60 ≈ 70.2, cut to 70.
    EXPECT_EQ(out->width, 200);
    EXPECT_EQ(out->height, 70);
    long drawn = 0;
    // A uniform colour survives resampling unchanged, so exact equality tells drawn pixels apart;
    // more than 7000 of the 14000 are required.
    for (uint32_t p : out->pixels)
        drawn += p == 0xFF2040A0u;
    EXPECT_GT(drawn, long(out->pixels.size()) / 2);
}

// Large enough for the drawing to be split across threads.
TEST(Frontaliser, IsTheSameOnAnyThreadCount) {
    const Bitmap photo = smoothPhoto(800, 600);
    const std::vector<Point2D> corners = {{130, 61}, {702, 88}, {655, 571}, {96, 530}};
    // The count is process-wide, not an argument of frontaliser, so the serial run has to sit
    // between the two calls. The last call leaves 0 in force for the tests that follow.
    Parallel::setThreadCount(1);
    const auto serial = ExtractionCarte::frontaliser(photo, corners);
    Parallel::setThreadCount(0);
    const auto split = ExtractionCarte::frontaliser(photo, corners);
    ASSERT_TRUE(serial.has_value());
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->pixels, serial->pixels);
}

TEST(Frontaliser, LeavesThePhotoAlone) {
    const Bitmap photo = smoothPhoto(64, 48);
    const Bitmap before = photo;
    ExtractionCarte::frontaliser(photo, {{5, 4}, {60, 2}, {58, 40}, {3, 44}});
    EXPECT_EQ(photo.pixels, before.pixels);
}

// The shape's lists, as the textured-triangle drawing reads them.
TEST(Homography, ListsHoldTheTrianglesCornersAndTexturePositions) {
    const Bitmap src(400, 200);
    Homography shape;
    shape.setTransform(src, {0, 0}, {10, 0}, {10, 10}, {0, 10});
    // The second call must replace the lists, not append to them: the sizes stay at 4 corners and
    // 6 indices. The two triangles share the diagonal 0–2.
    shape.setTransform(src, {40, 20}, {360, 10}, {380, 190}, {20, 180}, 300, 150);
    EXPECT_EQ(shape.indices(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(shape.vertices(), (std::vector<double>{0, 0, 300, 0, 300, 150, 0, 150}));
    ASSERT_EQ(shape.uvt().size(), 12u);
    const double uv[8] = {0.1, 0.1, 0.9, 0.05, 0.95, 0.95, 0.05, 0.9};
    // Entries come in threes, u, v and a weight, with u and v as fractions of the texture: corner
    // (360, 10) on 400 × 200 gives 0.9 and 0.05. The weight is left to the next test.
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(shape.uvt()[3 * k], uv[2 * k]);
        EXPECT_DOUBLE_EQ(shape.uvt()[3 * k + 1], uv[2 * k + 1]);
    }
}

// Interpolating u·t, v·t and t linearly over either triangle and dividing
// must give the one projective map of the rectangle onto the corners.
TEST(Homography, WeightsMakeBothTrianglesOneProjectiveMap) {
    const std::array<std::array<Point2D, 4>, 3> quads = {{
        {{{52, 21}, {281, 48}, {263, 226}, {31, 199}}},
        {{{120, 40}, {190, 45}, {290, 380}, {10, 370}}},
        {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}},
    }};
    const Bitmap src(320, 400);
    const double W = 250, H = 170;
    for (const auto& q : quads) {
        Homography shape;
        shape.setTransform(src, q[0], q[1], q[2], q[3], int(W), int(H));
        const ReferenceMapping map(W, H, q);
        const std::vector<double>& v = shape.vertices();
        const std::vector<double>& t = shape.uvt();
        for (int tri = 0; tri < 2; ++tri) {
            const int* idx = shape.indices().data() + 3 * tri;
            // A few points inside the triangle, by their barycentric coordinates.
            for (const auto& l : {std::array<double, 3>{0.2, 0.3, 0.5},
                                  {0.6, 0.2, 0.2},
                                  {0.1, 0.8, 0.1},
                                  {0.45, 0.1, 0.45}}) {
                // For coordinates 0.2, 0.3, 0.5 in triangle 0, 1, 2 the point is X = 0.3 × 250 +
                // 0.5 × 250 = 200, Y = 0.5 × 170 = 85. The three coordinates add up to 1, as a
                // barycentric position needs.
                double X = 0, Y = 0, su = 0, sv = 0, st = 0;
                for (int k = 0; k < 3; ++k) {
                    const int i = idx[k];
                    X += l[k] * v[2 * i];
                    Y += l[k] * v[2 * i + 1];
                    su += l[k] * t[3 * i + 2] * t[3 * i];
                    sv += l[k] * t[3 * i + 2] * t[3 * i + 1];
                    st += l[k] * t[3 * i + 2];
                }
                const Point2D want = map(X, Y);
                // A common factor in the weights cancels in the quotient, so the test fixes their
                // ratios and not their scale.
                EXPECT_NEAR(su / st * src.width, want.x, 1e-6);
                EXPECT_NEAR(sv / st * src.height, want.y, 1e-6);
            }
        }
    }
}

// A uniform texture on a black canvas: any pixel the two triangles leave out,
// along their shared diagonal or at the borders, stays black.
TEST(Homography, TrianglesCoverTheRectangleWithoutASeam) {
    const Bitmap src(90, 70, false, 0xFFC08040u);
    const std::array<std::array<Point2D, 4>, 3> quads = {{
        {{{3, 2}, {88, 9}, {80, 66}, {6, 60}}},
        {{{40, 5}, {50, 5}, {89, 69}, {0, 69}}},
        {{{0.5, 0.25}, {89.75, 0.5}, {89.5, 69.75}, {0.25, 69.5}}},
    }};
    for (const auto& q : quads) {
        // On the 64 × 64 canvas the shared diagonal runs through pixel centres, the case where
        // both triangles could disown a pixel. The other two sizes give it a flat and a steep
        // slope.
        for (const auto& [w, h] : {std::pair{97, 61}, std::pair{64, 64}, std::pair{31, 113}}) {
            Homography shape;
            shape.setTransform(src, q[0], q[1], q[2], q[3], w, h);
            Bitmap canvas(w, h, false, 0xFF000000u);
            shape.draw(canvas);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Exact equality also rejects a blend with the black canvas, so a partly
                    // covered pixel counts as a gap.
                    ASSERT_EQ(canvas.getPixel32(x, y), 0xFFC08040u)
                        << "gap at " << x << ", " << y << " on " << w << " x " << h;
                }
            }
        }
    }
}

}  // namespace
