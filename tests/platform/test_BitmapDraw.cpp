/*
 * Checks how Bitmap draws: affine draws with nearest or smoothed sampling, source-over blending,
 * plain and textured triangles, and equal results for any number of threads tried. Many sources
 * hold their own coordinates as colours, so a canvas pixel tells which source position was read,
 * and a canvas filled with a marker colour shows what was left alone. The expected values come
 * from formulas worked out here, from hand-computed words, or from drawing the same thing by a
 * second path. Pixel centres at (x + 0.5, y + 0.5) are the basis of the sampling and coverage
 * expectations. The thread tests change a setting shared by the process and put it back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Parallel.h"
#include "support/TestSupport.h"

namespace {

// Its alpha is full, so an opaque canvas stores it unchanged. Its blue of 0x56 never occurs in a
// coordinate bitmap, whose blue is 0.
constexpr uint32_t UNTOUCHED = 0xFF123456u;

// Pixel (x, y) holds red = x and green = y, so a sample tells where it was read.
Bitmap coordinates(int w, int h) {
    // The words go straight into the row-by-row vector, so full alpha has to be part of them.
    // Sides up to 256 fit the two bytes.
    Bitmap b(w, h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            b.pixels[std::size_t(y) * w + x] = 0xFF000000u | (x << 16) | (y << 8);
    }
    return b;
}

int red(uint32_t p) {
    return int((p >> 16) & 0xFF);
}
int green(uint32_t p) {
    return int((p >> 8) & 0xFF);
}

struct NearestCase {
    const char* name;
    // Maps source to canvas, in the order a, b, c, d, tx, ty: X = a·x + c·y + tx and Y = b·x + d·y
    // + ty.
    AffineMatrix matrix;
    int canvasW, canvasH;
    // Expected source pixel of canvas (x, y); false: left unchanged.
    bool (*from)(int x, int y, int& sx, int& sy);
};

class DrawNearest : public testing::TestWithParam<NearestCase> {};

TEST_P(DrawNearest, EachPixelTakesTheSourcePixelUnderItsCentre) {
    const NearestCase& c = GetParam();
    const Bitmap source = coordinates(5, 3);
    Bitmap canvas(c.canvasW, c.canvasH, false, UNTOUCHED);
    canvas.draw(source, c.matrix, false);
    for (int y = 0; y < c.canvasH; ++y) {
        for (int x = 0; x < c.canvasW; ++x) {
            int sx = 0, sy = 0;
            // When from returns false, sx and sy are not used, so a case may leave them outside
            // the source.
            const uint32_t expected = c.from(x, y, sx, sy) ? source.getPixel32(sx, sy) : UNTOUCHED;
            EXPECT_EQ(canvas.getPixel32(x, y), expected) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawNearest,
    testing::Values(
        NearestCase{"scale two",
                    {2, 0, 0, 2, 0, 0},
                    10,
                    6,
                    [](int x, int y, int& sx, int& sy) {
                        // Columns 0 and 1 read source column 0, and columns 8 and 9 read column 4,
                        // the last.
                        sx = x / 2, sy = y / 2;
                        return true;
                    }},
        // Centres that map back outside the source keep the canvas.
        NearestCase{"shifted half out",
                    {1, 0, 0, 1, 2.5, -1},
                    7,
                    3,
                    [](int x, int y, int& sx, int& sy) {
                        // The centre of column 2 maps to 2.5 − 2.5 = 0, right on the source's left
                        // edge, and counts as inside; column 1 maps to −1. The bottom row would
                        // need source row 3 and stays as it was.
                        sx = int(std::floor(x + 0.5 - 2.5)), sy = y + 1;
                        return sx >= 0 && sx < 5 && sy < 3;
                    }},
        // A quarter turn clockwise: canvas (X, Y) = source (Y, height − 1 − X).
        NearestCase{"quarter turn",
                    {0, 1, -1, 0, 3, 0},
                    3,
                    5,
                    [](int x, int y, int& sx, int& sy) {
                        // The matrix gives X = 3 − y and Y = x, so the centre X + 0.5 comes from y
                        // = 2.5 − X, which is in row 2 − X.
                        sx = y, sy = 2 - x;
                        return true;
                    }},
        NearestCase{"crop",
                    {1, 0, 0, 1, -1, -2},
                    6,
                    2,
                    [](int x, int y, int& sx, int& sy) {
                        // Just four pixels are painted: columns 0 to 3 of the top row, from source
                        // row 2.
                        sx = x + 1, sy = y + 2;
                        return sx < 5 && sy < 3;
                    }},
        NearestCase{"shrink by three",
                    {1.0 / 3, 0, 0, 1.0 / 3, 0, 0},
                    1,
                    1,
                    [](int, int, int& sx, int& sy) {
                        // The one centre at 0.5 maps back to 1.5 both ways, so pixel (1, 1) is
                        // taken as it is, with no averaging of the nine it stands for.
                        sx = 1, sy = 1;
                        return true;
                    }},
        NearestCase{
            "singular", {1, 2, 0.5, 1, 0, 0}, 4, 4, [](int, int, int&, int&) { return false; }}),
    [](const auto& info) { return testName(info.param.name); });

TEST(DrawSmoothed, IdentityAndWholeShiftsCopyThePixels) {
    const Bitmap source = randomBitmap(13, 7, 1);
    Bitmap same(13, 7, false, UNTOUCHED);
    same.draw(source, {}, true);
    EXPECT_EQ(same.pixels, source.pixels);
    // A whole shift puts centres on centres, so smoothing has nothing to mix and the match must be
    // exact. Canvas (x, y) reads source (x + 2, y − 3).
    Bitmap shifted(13, 7, false, UNTOUCHED);
    shifted.draw(source, {1, 0, 0, 1, -2, 3}, true);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            const bool inside = x + 2 < 13 && y >= 3;
            EXPECT_EQ(shifted.getPixel32(x, y),
                      inside ? source.getPixel32(x + 2, y - 3) : UNTOUCHED);
        }
    }
}

TEST(DrawSmoothed, InterpolatesBetweenCentresWithEdgesExtended) {
    Bitmap source(2, 1, false);
    // Source centres lie at 0.5 and 1.5. A read at 0.75 is a quarter of the way and gives 50;
    // reads at 0.25 and 1.75 lie beyond the outer centres and take the edge pixel, 0 or 200,
    // instead of mixing with the canvas.
    source.pixels = {0xFF000000u, 0xFF0000C8u};  // blue 0 and 200
    struct Case {
        double scale;
        std::vector<int> blue;
    };
    // Up by two: centres read at 0.25, 0.75, 1.25, 1.75 of the source.
    // Down by two: the one centre reads at 1.0, halfway between both pixels.
    // By 1.25: centres read at 0.4 and 1.2, so 0.7 of the way at the second.
    for (const Case& c : {Case{2, {0, 50, 150, 200}}, Case{0.5, {100}}, Case{1.25, {0, 140}}}) {
        // The width is cut to a whole number: 2 × 1.25 = 2.5 gives two pixels.
        Bitmap canvas(int(2 * c.scale), 1, false, UNTOUCHED);
        canvas.draw(source, {c.scale, 0, 0, 1, 0, 0}, true);
        std::vector<int> blue;
        for (uint32_t p : canvas.pixels)
            blue.push_back(int(p & 0xFF));
        EXPECT_EQ(blue, c.blue) << c.scale;
    }
}

TEST(DrawSmoothed, UniformSourceStaysUniformUnderAnyMatrix) {
    const Bitmap source(20, 20, false, 0xFF7F3A09u);
    Bitmap canvas(30, 30, false, UNTOUCHED);
    // A turned and sheared draw gives uneven weights. They must still add up to one, or the colour
    // would drift by a level; the outline must not blend with the canvas either, so a pixel is the
    // source colour or the marker.
    canvas.draw(source, {1.3, 0.4, -0.6, 0.9, 8.2, -3.1}, true);
    int painted = 0;
    for (uint32_t p : canvas.pixels) {
        if (p != UNTOUCHED) {
            EXPECT_EQ(p, 0xFF7F3A09u);
            ++painted;
        }
    }
    // Without this the loop would pass on a canvas where nothing was drawn. The shape has an area
    // of 400 × 1.41 = 564 pixels, part of it off the canvas.
    EXPECT_GT(painted, 200);
}

TEST(DrawCompositing, SourceOverStraightColours) {
    struct Case {
        uint32_t dst;
        bool dstTransparent;
        uint32_t src;
        uint32_t out;
    };
    // Colours are straight, not multiplied by alpha. In the fourth case alpha becomes 128 + 128 ×
    // 127 / 255 ≈ 192 = 0xC0; red is 255 × 128 / 191.75 ≈ 170 = 0xAA and blue takes the remaining
    // 85 = 0x55. Over an empty pixel the source comes out unchanged.
    for (const Case& c : {Case{0xFF0000FFu, false, 0x80FF0000u, 0xFF80007Fu},
                          Case{0xFF0000FFu, false, 0x00FF0000u, 0xFF0000FFu},
                          Case{0x00000000u, true, 0x80FF0000u, 0x80FF0000u},
                          Case{0x800000FFu, true, 0x80FF0000u, 0xC0AA0055u},
                          Case{0x800000FFu, true, 0xFF00FF00u, 0xFF00FF00u}}) {
        Bitmap source(1, 1, true, c.src);
        Bitmap canvas(1, 1, c.dstTransparent, c.dst);
        canvas.draw(source, {}, false);
        EXPECT_EQ(canvas.pixels[0], c.out) << std::hex << c.src << " over " << c.dst;
        // The same blend must come out of the smoothed path; the source has one colour, so scaling
        // cannot alter it.
        Bitmap scaled(2, 2, c.dstTransparent, c.dst);
        scaled.draw(source, {2, 0, 0, 2, 0, 0}, true);
        EXPECT_EQ(scaled.pixels[3], c.out) << "through a scaling";
    }
}

// Counts how often each pixel is painted by fillTrianglePlane over a list of
// triangles, each drawn alone into a fresh bitmap.
std::vector<int> coverage(int w, int h, const std::vector<std::array<Point2D, 3>>& triangles) {
    std::vector<int> count(std::size_t(w) * h, 0);
    const std::array<double, 4> white = {1, 1, 1, 1};
    for (const auto& t : triangles) {
        // A bitmap of its own for each triangle makes a pixel painted by two of them count 2; in a
        // shared one the second painting would not show.
        Bitmap b(w, h, true, 0);
        b.fillTrianglePlane(t[0], t[1], t[2], white, white, white);
        for (std::size_t i = 0; i < count.size(); ++i)
            count[i] += b.pixels[i] != 0;
    }
    return count;
}

TEST(TriangleCoverage, TwoTrianglesSharingADiagonalPaintEveryPixelOnce) {
    // The diagonal runs through pixel centres, so the fill rule decides.
    const Point2D a{0, 0}, b{8, 0}, c{8, 8}, d{0, 8};
    // The second pair has the corners in reverse order and the third uses the other diagonal.
    // Neither the winding nor the slope may leave a gap or a double pixel.
    for (const auto& pair : {std::vector<std::array<Point2D, 3>>{{a, b, c}, {a, c, d}},
                             std::vector<std::array<Point2D, 3>>{{c, b, a}, {d, c, a}},
                             std::vector<std::array<Point2D, 3>>{{a, b, d}, {b, c, d}}}) {
        const std::vector<int> count = coverage(8, 8, pair);
        for (std::size_t i = 0; i < count.size(); ++i)
            ASSERT_EQ(count[i], 1) << "pixel " << i;
    }
}

TEST(TriangleCoverage, AJitteredMeshPaintsEveryPixelInsideOnce) {
    // Vertices on a quarter-pixel grid put many centres exactly on edges.
    constexpr int N = 5, CELL = 6, SIZE = N * CELL;
    // The fixed seed repeats the same mesh on each run with a given standard library.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> jitter(-6, 6);
    Point2D grid[N + 1][N + 1];
    for (int j = 0; j <= N; ++j) {
        for (int i = 0; i <= N; ++i) {
            // Border vertices stay put, so the mesh fills the 30 × 30 bitmap exactly and a count
            // of 1 can be asked of every pixel. Inner ones move by at most 1.5, a quarter of a
            // cell, so no triangle turns over and covers its neighbour.
            const bool border = i == 0 || j == 0 || i == N || j == N;
            grid[j][i] = {i * CELL + (border ? 0 : jitter(rng) * 0.25),
                          j * CELL + (border ? 0 : jitter(rng) * 0.25)};
        }
    }
    std::vector<std::array<Point2D, 3>> triangles;
    for (int j = 0; j < N; ++j) {
        for (int i = 0; i < N; ++i) {
            // Both halves of a cell name the diagonal from (i, j) to (i + 1, j + 1), in opposite
            // directions.
            triangles.push_back({grid[j][i], grid[j][i + 1], grid[j + 1][i + 1]});
            triangles.push_back({grid[j + 1][i + 1], grid[j + 1][i], grid[j][i]});
        }
    }
    const std::vector<int> count = coverage(SIZE, SIZE, triangles);
    for (std::size_t i = 0; i < count.size(); ++i)
        ASSERT_EQ(count[i], 1) << "pixel " << i;
}

TEST(TriangleCoverage, DegenerateAndFarTrianglesPaintNothing) {
    // In turn: three points on one line, a triangle wholly off the bitmap, a corner that is not a
    // number, and corners at 1e12. The last would cover all 36 pixels, yet must paint nothing:
    // coordinates that large are dropped, not rasterised.
    const std::vector<int> count =
        coverage(6, 6,
                 {{Point2D{0, 0}, Point2D{3, 3}, Point2D{6, 6}},
                  {Point2D{-20, -20}, Point2D{-10, -20}, Point2D{-10, -10}},
                  {Point2D{0, 0}, Point2D{std::nan(""), 3}, Point2D{6, 0}},
                  {Point2D{0, 0}, Point2D{1e12, 0}, Point2D{0, 1e12}}});
    for (int n : count)
        EXPECT_EQ(n, 0);
}

TEST(FillTrianglePlane, PaintsThePlaneOfTheColoursAtPixelCentres) {
    Bitmap b(10, 10, true, 0);
    // Red grows along x, green along y; blue is past 1 and clamps; alpha 0.5.
    b.fillTrianglePlane({0, 0}, {10, 0}, {0, 10}, {0, 0, 2, 0.5}, {1, 0, 2, 0.5}, {0, 1, 2, 0.5});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const uint32_t p = b.getPixel32(x, y);
            // Where x + y is 9 the centre is exactly on the edge and the pixel is compared with
            // itself, so either outcome passes; further out it must still be 0.
            if (x + y >= 9) {
                // Centres on or past the hypotenuse: x + y + 1 ≥ 10.
                EXPECT_EQ(p, x + y == 9 ? p : 0u);
                continue;
            }
            // Column 0 has 255 × 0.05 = 12.75, which rounds to 13. The products end in .25 or .75,
            // so no halves arise here. The alpha of 0.5 is 127.5 and rounds up to 0x80.
            const uint32_t r = uint32_t(std::floor(255 * (x + 0.5) / 10 + 0.5));
            const uint32_t g = uint32_t(std::floor(255 * (y + 0.5) / 10 + 0.5));
            EXPECT_EQ(p, 0x80000000u | (r << 16) | (g << 8) | 0xFFu) << x << ", " << y;
        }
    }
}

TEST(FillTrianglePlane, OpaqueTargetGetsFullAlpha) {
    Bitmap b(4, 4, false, 0xFF000000u);
    // The corners have alpha 0, which would leave black if the colour were blended. The expected
    // grey shows that the fill writes its colour and that the opaque target sets the alpha.
    b.fillTrianglePlane({0, 0}, {4, 0}, {0, 4}, {0.5, 0.5, 0.5, 0}, {0.5, 0.5, 0.5, 0},
                        {0.5, 0.5, 0.5, 0});
    EXPECT_EQ(b.getPixel32(0, 0), 0xFF808080u);
}

// The projective map of the unit square onto the quadrilateral q0..q3
// (corners (0,0), (1,0), (1,1), (0,1) in order), by the textbook formulas.
Point2D squareToQuad(const Point2D q[4], double s, double t) {
    // The third differences are zero for a parallelogram; then g and h are 0, w is 1 and the map
    // is plain affine. Otherwise g and h carry the perspective. den must not be 0, so the corners
    // must not collapse onto a line.
    const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x;
    const double dx3 = q[0].x - q[1].x + q[2].x - q[3].x;
    const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
    const double dy3 = q[0].y - q[1].y + q[2].y - q[3].y;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (dx3 * dy2 - dx2 * dy3) / den;
    const double h = (dx1 * dy3 - dx3 * dy1) / den;
    const double a = q[1].x - q[0].x + g * q[1].x, b = q[3].x - q[0].x + h * q[3].x;
    const double d = q[1].y - q[0].y + g * q[1].y, e = q[3].y - q[0].y + h * q[3].y;
    const double w = g * s + h * t + 1;
    // Dividing by w bends the spacing but keeps the corners: at s = 1, t = 0 the x is (q1.x +
    // g·q1.x) / (g + 1) = q1.x.
    return {(a * s + b * t + q[0].x) / w, (d * s + e * t + q[0].y) / w};
}

// Texture weights that make two triangles one projective mapping: each
// vertex weighs the distance of the opposite corner to the diagonals' crossing.
std::vector<double> perspectiveUvt(const Point2D q[4], double tw, double th) {
    // Each diagonal as a line a·x + b·y + e = 0, the first through q0 and q2, the second through
    // q1 and q3. The crossing c then follows by Cramer's rule, which needs diagonals that are not
    // parallel.
    const double a1 = q[2].y - q[0].y, b1 = q[0].x - q[2].x;
    const double a2 = q[3].y - q[1].y, b2 = q[1].x - q[3].x;
    const double e1 = q[2].x * q[0].y - q[0].x * q[2].y;
    const double e2 = q[3].x * q[1].y - q[1].x * q[3].y;
    const double det = a1 * b2 - a2 * b1;
    const Point2D c{(b1 * e2 - b2 * e1) / det, (a2 * e1 - a1 * e2) / det};
    double dist[4];
    for (int k = 0; k < 4; ++k)
        dist[k] = std::hypot(q[k].x - c.x, q[k].y - c.y);
    // Dividing by r makes the weights of corners 0 and 2 add up to the same sum as those of 1 and
    // 3. Both diagonals then give one weight and one texture position at the middle of the target,
    // so the two triangles agree. For a parallelogram all four weights come out equal and the
    // mapping is affine.
    const double r = (dist[0] + dist[2]) / (dist[1] + dist[3]);
    const double t[4] = {dist[2] / r, dist[3], dist[0] / r, dist[1]};
    std::vector<double> uvt;
    for (int k = 0; k < 4; ++k) {
        // Three values per vertex: u and v as fractions of the texture, not multiplied by the
        // weight, then the weight t.
        uvt.insert(uvt.end(), {q[k].x / tw, q[k].y / th, t[k]});
    }
    return uvt;
}

TEST(DrawTriangles, TwoWeightedTrianglesFollowTheProjectiveMapping) {
    // Red and green of the texture read back where it was sampled.
    const Bitmap texture = coordinates(256, 256);
    // The corners lie in the texture, and the whole canvas is the target. The middle of the canvas
    // must read the crossing of the diagonals, about (109.5, 131.3); without weights it would read
    // the midpoint of corners 0 and 2, (105, 125), far outside the tolerance of one level.
    const Point2D quad[4] = {{30, 20}, {220, 45}, {180, 230}, {60, 170}};
    constexpr int W = 120, H = 90;
    Bitmap canvas(W, H, false, UNTOUCHED);
    canvas.drawTriangles(texture, {0, 0, W, 0, W, H, 0, H}, {0, 1, 2, 0, 2, 3},
                         perspectiveUvt(quad, 256, 256), true);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const Point2D expected = squareToQuad(quad, (x + 0.5) / W, (y + 0.5) / H);
            const uint32_t p = canvas.getPixel32(x, y);
            // The texture is linear, so its bilinear sample is the position less half a pixel.
            ASSERT_NEAR(red(p), expected.x - 0.5, 1.0) << x << ", " << y;
            ASSERT_NEAR(green(p), expected.y - 0.5, 1.0) << x << ", " << y;
        }
    }
}

TEST(DrawTriangles, NearestSamplingAndExtendedTextureEdges) {
    const Bitmap texture = coordinates(4, 4);
    Bitmap canvas(8, 8, false, UNTOUCHED);
    // u and v run from −0.5 to 1.5: the outer band repeats the texture's edge pixels.
    canvas.drawTriangles(texture, {0, 0, 8, 0, 8, 8, 0, 8}, {0, 1, 2, 0, 2, 3},
                         {-0.5, -0.5, 1, 1.5, -0.5, 1, 1.5, 1.5, 1, -0.5, 1.5, 1}, false);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // With equal weights, one canvas pixel moves one texel. Column 0 gives u = −0.375,
            // which is −1.5 texels, floored to −2 and clamped to 0; columns 0 to 2 thus read texel
            // 0 and columns 5 to 7 read texel 3.
            const int sx = std::clamp(int(std::floor(((x + 0.5) / 8 * 2 - 0.5) * 4)), 0, 3);
            const int sy = std::clamp(int(std::floor(((y + 0.5) / 8 * 2 - 0.5) * 4)), 0, 3);
            EXPECT_EQ(canvas.getPixel32(x, y), texture.getPixel32(sx, sy)) << x << ", " << y;
        }
    }
}

TEST(DrawTriangles, SkipsTrianglesNamingMissingVertices) {
    const Bitmap texture(2, 2, false, 0xFFFFFFFFu);
    Bitmap canvas(4, 4, false, UNTOUCHED);
    // There are three vertices, 0 to 2. One triangle names 3 and the other −1; each is left out
    // whole, without an exception.
    canvas.drawTriangles(texture, {0, 0, 4, 0, 4, 4}, {0, 1, 3, 0, -1, 2},
                         {0, 0, 1, 1, 0, 1, 1, 1, 1}, true);
    for (uint32_t p : canvas.pixels)
        EXPECT_EQ(p, UNTOUCHED);
}

// An opaque source is blended four pixels at a time where it can be; the
// same pixels flagged transparent (alpha still full) go pixel by pixel.
TEST(DrawPaths, FourAtATimeMatchesPixelByPixel) {
    const Bitmap opaque = randomBitmap(61, 47, 12);
    Bitmap flagged = opaque;
    // Only the flag differs, so any difference in the results comes from the path taken.
    flagged.transparent = true;
    // A turned enlargement partly above the canvas, a plain halving, and a mirror image whose
    // source columns run backwards along a canvas row.
    const AffineMatrix matrices[] = {
        {1.7, 0.35, -0.4, 1.45, 6.3, -9.8}, {0.5, 0, 0, 0.5, 0.25, 0.75}, {-1, 0, 0, 1.2, 80, 1}};
    for (const AffineMatrix& m : matrices) {
        Bitmap a(90, 70, false, UNTOUCHED), b(90, 70, false, UNTOUCHED);
        a.draw(opaque, m, true);
        b.draw(flagged, m, true);
        EXPECT_EQ(a.pixels, b.pixels) << m.a;
    }
    const Point2D quad[4] = {{2, 3}, {58, 1}, {55, 44}, {5, 40}};
    Bitmap a(90, 70, false, UNTOUCHED), b(90, 70, false, UNTOUCHED);
    // Reaching past the canvas and past the texture's edges on purpose.
    const std::vector<double> vertices = {-7, -5, 95, 0, 88, 77, 3, 66};
    a.drawTriangles(opaque, vertices, {0, 1, 2, 0, 2, 3}, perspectiveUvt(quad, 61, 47), true);
    b.drawTriangles(flagged, vertices, {0, 1, 2, 0, 2, 3}, perspectiveUvt(quad, 61, 47), true);
    EXPECT_EQ(a.pixels, b.pixels);
}

class DrawThreadCounts : public testing::Test {
  protected:
    // The thread count outlives a test, so it is set back to 0 after each one, also when an
    // expectation has failed.
    void TearDown() override { Parallel::setThreadCount(0); }

    template <typename Op>
    void expectSameForAnyThreadCount(Op op) {
        // The run with one thread is the reference, and the others must match it bit for bit. op
        // is called anew for each count, so it has to start from a fresh canvas and not depend on
        // earlier calls.
        Parallel::setThreadCount(1);
        const Bitmap single = op();
        for (int threads : {2, 7}) {
            Parallel::setThreadCount(threads);
            EXPECT_EQ(op().pixels, single.pixels) << threads << " threads";
        }
    }
};

TEST_F(DrawThreadCounts, AffineDrawIsTheSame) {
    const Bitmap source = randomBitmap(300, 200, 9);
    for (bool smoothing : {false, true}) {
        expectSameForAnyThreadCount([&] {
            Bitmap canvas(800, 600, false, UNTOUCHED);
            canvas.draw(source, {2.6, 0.3, -0.2, 2.9, 15.5, -7.25}, smoothing);
            return canvas;
        });
    }
}

TEST_F(DrawThreadCounts, TrianglesAreTheSame) {
    const Bitmap texture = randomBitmap(300, 200, 10);
    const Point2D quad[4] = {{10, 5}, {290, 20}, {270, 195}, {25, 160}};
    expectSameForAnyThreadCount([&] {
        Bitmap canvas(900, 700, false, UNTOUCHED);
        canvas.drawTriangles(texture, {0, 0, 900, 0, 900, 700, 0, 700}, {0, 1, 2, 0, 2, 3},
                             perspectiveUvt(quad, 300, 200), true);
        // Filled over the textured quad on the same canvas, so one comparison covers both kinds of
        // triangle and the order in which they are painted.
        canvas.fillTrianglePlane({5, 5}, {880, 40}, {100, 690}, {0, 0.2, 1, 1}, {1, 0.5, 0, 1},
                                 {0.3, 1, 0.6, 1});
        return canvas;
    });
}

}  // namespace
