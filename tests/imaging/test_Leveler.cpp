/*
 * Follows the levelling of a page through its stages and then as a whole. The page is cut into
 * cells, paper levels are taken from peaks in their smoothed counts, and these samples are
 * extended around the page. Triangles between them are painted as a colour surface at a tenth of
 * the size, holes in it are patched, and pixels are levelled against it. The apply tests run this
 * on synthetic pages. The log file and the thread count are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "file/Trace.h"
#include "imaging/Leveler.h"
#include "platform/Parallel.h"
#include "support/TestSupport.h"

namespace {

// The levelling writes timing lines to the debug log, which some cases read.
const std::filesystem::path& LOG = logToTempFolder();

uint32_t argb(int r, int g, int b) {
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
int red(uint32_t p) {
    return p >> 16 & 0xFF;
}
int green(uint32_t p) {
    return p >> 8 & 0xFF;
}
int blue(uint32_t p) {
    return p & 0xFF;
}

Leveler::Counts countsAt(std::initializer_list<std::pair<int, uint32_t>> levels) {
    Leveler::Counts c{};
    for (const auto& [level, count] : levels)
        c[level] = count;
    return c;
}

struct GridCase {
    int w, h;
    int side, threshold, cols, rows;
};

void PrintTo(const GridCase& c, std::ostream* out) {
    *out << c.w << 'x' << c.h;
}

class LevelerGridTest : public testing::TestWithParam<GridCase> {};

TEST_P(LevelerGridTest, FiguresOfThePage) {
    const GridCase& c = GetParam();
    // The table fits these rules: side = w ÷ 9 cut down, threshold = side² ÷ 6 cut down, one
    // column more than the whole cells across, and whole rows only. For 600 × 50 that is 66, 4356
    // ÷ 6 = 726, 9 + 1 = 10 columns and 0 rows.
    const Leveler::Grid g = Leveler::grid(c.w, c.h);
    EXPECT_EQ(g.TAILLE_MAILLE, c.side);
    EXPECT_EQ(g.CONST_MAILLE, c.threshold);
    EXPECT_EQ(g.cols, c.cols);
    EXPECT_EQ(g.rows, c.rows);
}

// The counts come from the double reciprocal: 98 × (1 ÷ 49) and
// 4311 × (1 ÷ 479) fall just short of whole numbers.
INSTANTIATE_TEST_SUITE_P(Sizes, LevelerGridTest,
                         testing::Values(GridCase{540, 700, 60, 600, 10, 11},
                                         GridCase{441, 98, 49, 400, 10, 1},
                                         GridCase{4311, 5000, 479, 38240, 9, 10},
                                         GridCase{9, 9, 1, 0, 10, 9},
                                         GridCase{600, 50, 66, 726, 10, 0}),
                         PrintedName());

TEST(LevelerPeakTest, HighestPeakOfTheSmoothedCounts) {
    struct Case {
        const char* what;
        Leveler::Counts counts;
        int threshold;
        int peak;
    };
    // A peak must stand above its neighbours, not merely above the threshold. The 1000 counts at
    // 99 still weigh 1000 × exp(−0.4) ≈ 670 at level 101, over the threshold of 600, yet the
    // answer is −1. The plateau fails because levels 150 and 151 smooth to equal values.
    const Case cases[] = {
        {"one peak", countsAt({{200, 1000}}), 600, 200},
        {"the higher level of two, whatever their heights", countsAt({{120, 800}, {230, 200}}), 100,
         230},
        {"a strong peak at 99 is no paper", countsAt({{99, 1000}}), 600, -1},
        {"100 is the lowest paper level", countsAt({{100, 1000}}), 600, 100},
        {"a weak peak above a strong one is passed over", countsAt({{99, 1000}, {180, 50}}), 600,
         -1},
        {"not above the threshold", countsAt({{200, 600}}), 600, -1},
        {"a plateau of two equal levels", countsAt({{150, 500}, {151, 500}}), 600, -1},
        {"a wide mode peaks where the window holds most", countsAt({{150, 400}, {151, 500}}), 600,
         151},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Leveler::highestPeak(Leveler::smooth(c.counts), c.threshold), c.peak) << c.what;
    }
}

TEST(LevelerPeakTest, SmoothingWindowIsFiveBelowAndFourAbove) {
    // A single count makes the result the window itself. The weight is 1 at the count's own level
    // and not normalised, so smoothed values can be held against thresholds expressed in pixels.
    const Leveler::Smoothed s = Leveler::smooth(countsAt({{100, 1}}));
    EXPECT_DOUBLE_EQ(s[100], 1);
    EXPECT_GT(s[105], 0);  // 100 lies five below 105
    EXPECT_EQ(s[106], 0);
    EXPECT_GT(s[96], 0);  // and four above 96
    EXPECT_EQ(s[95], 0);
    EXPECT_DOUBLE_EQ(s[102], std::exp(-0.4));
}

TEST(LevelerLevelTest, OneChannelOverItsPaper) {
    const Leveler leveler;
    struct Case {
        int c, p, out;
    };
    // The figures fit c × 285 ÷ p − 20, cut down to a whole number and kept within 0..255. So 100
    // over 200 is 142.5 − 20, giving 122; paper over itself is 265, giving 255. The 74 comes from
    // 39 × (285 ÷ 117) falling just short of 95 in floating point.
    const Case cases[] = {{100, 200, 122}, {39, 117, 74}, {200, 200, 255}, {117, 117, 255},
                          {255, 255, 255}, {1, 1, 255},   {0, 200, 0},     {0, 0, 0},
                          {1, 0, 255},     {255, 0, 255}, {14, 200, 0},    {15, 200, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(leveler.level(c.c, c.p), c.out) << c.c << " over " << c.p;
    }
    EXPECT_EQ(leveler.vector_inverse[0], 2850);
    EXPECT_EQ(leveler.vector_inverse[117], 285.0 / 117);
}

// A page of 90 × 20 in one colour: cells of 10, threshold 16, ten columns
// (the last beyond the page) and two rows.
Bitmap uniformPage(uint32_t colour) {
    return Bitmap(90, 20, false, colour);
}

TEST(LevelerSampleTest, GreyEnoughCellsGiveSamples) {
    struct Case {
        int r, g, b;
        bool accepted;
    };
    // The spreads noted here are the highest channel minus the lowest, divided by green: (180 −
    // 120) ÷ 150 = 0.4 passes, and 50 ÷ 100 = 0.5 is already too much. Each channel also needs its
    // own peak at 100 or above, so red at 99 alone refuses the cell.
    const Case cases[] = {{200, 200, 200, true},  {180, 150, 120, true},  // spread 0.4
                          {150, 100, 110, false},                         // exactly 0.5
                          {200, 150, 100, false},                         // 0.667
                          {99, 99, 99, false},    {100, 100, 100, true},
                          {99, 105, 110, false},  // grey enough, but red has no paper level
                          {100, 105, 110, true}};
    for (const Case& c : cases) {
        const Bitmap page = uniformPage(argb(c.r, c.g, c.b));
        const std::vector<VertexRef> found = Leveler::samples(page, Leveler::grid(90, 20));
        ASSERT_EQ(found.size(), c.accepted ? 20u : 0u) << c.r << ", " << c.g << ", " << c.b;
        for (const VertexRef& s : found) {
            EXPECT_EQ(s->r, c.r);
            EXPECT_EQ(s->g, c.g);
            EXPECT_EQ(s->b, c.b);
        }
    }
}

TEST(LevelerSampleTest, SamplesSitAtCellCentresColumnByColumn) {
    const std::vector<VertexRef> found =
        Leveler::samples(uniformPage(argb(200, 200, 200)), Leveler::grid(90, 20));
    // A sample's index is column × rows + row, and its point is the cell corner plus half a side.
    // Index 19 is column 9, row 1, so x = 95 lies outside the 90-pixel page.
    ASSERT_EQ(found.size(), 20u);
    EXPECT_EQ(found[0]->getPoint(), (Point2D{5, 5}));
    EXPECT_EQ(found[1]->getPoint(), (Point2D{5, 15}));
    EXPECT_EQ(found[2]->getPoint(), (Point2D{15, 5}));
    EXPECT_EQ(found[19]->getPoint(), (Point2D{95, 15}));
}

// The cell buffer is reused without clearing: the column past the page's
// right edge sees, beyond it, the bottom cell of the last whole column.
TEST(LevelerSampleTest, CellPastTheRightEdgeKeepsWhatTheBufferHeld) {
    // Cells are 10 pixels wide here, in ten columns and three rows. The last column gets 5 pixel
    // columns from the page, at a level too dark for paper, so its peak has to come from the 5
    // that the page does not cover.
    Bitmap page(95, 30, false, argb(200, 200, 200));
    page.fillRect({80, 20, 10, 10}, argb(170, 170, 170));  // bottom cell of column 8
    page.fillRect({90, 0, 5, 30}, argb(40, 40, 40));       // the 5 columns of column 9
    const std::vector<VertexRef> found = Leveler::samples(page, Leveler::grid(95, 30));
    ASSERT_EQ(found.size(), 30u);
    for (int j = 0; j < 3; ++j) {
        const Point3D& s = *found[27 + j];
        EXPECT_EQ(s.X, 95);
        EXPECT_EQ(s.r, 170) << "row " << j;
    }
    EXPECT_EQ(found[26]->r, 170);
    EXPECT_EQ(found[25]->r, 200);
}

// Columns wholly beyond the page repeat the last buffer state.
TEST(LevelerSampleTest, ColumnsWhollyPastThePageRepeatTheLastCell) {
    // 17 ÷ 9 cuts down to cells of one pixel with a threshold of 0, so a single pixel is enough
    // for a peak. Column 17 lies beyond the last pixel column, 16, and repeats the pixel at (16,
    // 2).
    Bitmap page(17, 3, false, argb(200, 200, 200));
    page.setPixel32(16, 2, argb(150, 150, 150));
    const Leveler::Grid g = Leveler::grid(17, 3);
    ASSERT_EQ(g.cols, 18);
    const std::vector<VertexRef> found = Leveler::samples(page, g);
    ASSERT_EQ(found.size(), 54u);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(found[51 + j]->r, 150) << "row " << j;
    EXPECT_EQ(found[48]->r, 200);
}

TEST(LevelerBorderTest, ProbesAroundThePageInOrder) {
    const Leveler::Grid g = Leveler::grid(540, 700);
    auto sample = [](double x, double y, double level) {
        auto s = std::make_shared<Point3D>(x, y);
        s->r = s->g = s->b = level;
        return s;
    };
    // Two cells of the first row, then one further down the first column.
    const std::vector<VertexRef> samples = {sample(30, 30, 150), sample(90, 30, 160),
                                            sample(30, 330, 170)};
    const std::vector<VertexRef> border = Leveler::borderPoints(samples, g, 540, 700);
    // Cells are 60 wide, in 10 columns and 11 rows. Top and bottom probes alternate at x = 0, 60 …
    // 600, which makes 22; left and right ones at y = 60 … 600 make 20. The far lines sit one cell
    // beyond the page, at x = 540 + 60 and y = 700 + 60.
    ASSERT_EQ(border.size(), 42u);  // 22 top and bottom, 20 left and right
    EXPECT_EQ(border[0]->getPoint(), (Point2D{0, 0}));
    EXPECT_EQ(border[1]->getPoint(), (Point2D{0, 760}));
    EXPECT_EQ(border[21]->getPoint(), (Point2D{600, 760}));
    EXPECT_EQ(border[22]->getPoint(), (Point2D{0, 60}));
    EXPECT_EQ(border[23]->getPoint(), (Point2D{600, 60}));
    EXPECT_EQ(border[41]->getPoint(), (Point2D{600, 600}));
    // (60, 0) lies as far from both first-row samples: the first made wins.
    EXPECT_EQ(border[2]->r, 150);
    EXPECT_EQ(border[4]->r, 160);
    EXPECT_EQ(border[1]->r, 170);
    for (const VertexRef& p : border)
        EXPECT_EQ(p->r, p->g);
}

TEST(LevelerTriangulateTest, FailureIsLoggedAndGivesNothing) {
    std::vector<VertexRef> vertices;
    // Seven vertices at four distinct places: three of them repeat an earlier one. The failure has
    // to come back as an empty optional, with the reason in the log, and not as an exception.
    for (auto [x, y] : {std::pair{1, 4}, {4, 0}, {4, 0}, {3, 2}, {1, 4}, {3, 2}, {3, 4}}) {
        vertices.push_back(std::make_shared<Point3D>(x, y));
    }
    EXPECT_FALSE(Leveler::triangulate(vertices).has_value());
    EXPECT_NE(readText(LOG).find("Exceeded maximum edges"), std::string::npos);
}

// Positions in page pixels, drawn at a tenth as the levelling draws them.
TEST(TriangleOpaqueTest, PaintsThePlaneOfItsVertexColoursOpaque) {
    auto vertex = [](double x, double y, int r, int g, int b) {
        auto p = std::make_shared<Point3D>(x, y);
        p->r = r;
        p->g = g;
        p->b = b;
        return p;
    };
    const Triangle t(vertex(20, 30, 100, 200, 150), vertex(370, 80, 250, 120, 110),
                     vertex(120, 270, 130, 140, 255));
    Bitmap target(40, 30, true, 0x00000000);
    TriangleOpaque().draw(target, {t}, 10);

    // Distances, in surface pixels, from the three sides: positive inside.
    auto inside = [&](double x, double y, double margin) {
        const Point3D* v[3] = {t.p1.get(), t.p2.get(), t.p3.get()};
        // Twice the signed area: its sign tells which way the corners turn, so the side test below
        // works for either order. Here it is 350 × 240 − 100 × 50 = 79000.
        const double turn =
            (v[1]->X - v[0]->X) * (v[2]->Y - v[0]->Y) - (v[2]->X - v[0]->X) * (v[1]->Y - v[0]->Y);
        for (int k = 0; k < 3; ++k) {
            const Point3D& a = *v[k];
            const Point3D& b = *v[(k + 1) % 3];
            const double ex = (b.X - a.X) / 10, ey = (b.Y - a.Y) / 10;
            const double cross = ex * (y - a.Y / 10) - ey * (x - a.X / 10);
            if ((turn > 0 ? cross : -cross) / std::hypot(ex, ey) <= margin) return false;
        }
        return true;
    };
    int painted = 0;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const uint32_t p = target.getPixel32(x, y);
            const double cx = x + 0.5, cy = y + 0.5;
            // Pixels within 0.75 of the outline are left unchecked. That is a little more than
            // half a pixel's diagonal, 0.707, so a checked pixel lies wholly inside or wholly
            // outside.
            if (inside(cx, cy, 0.75)) {
                ++painted;
                ASSERT_EQ(p >> 24, 0xFFu) << x << ", " << y;
                EXPECT_NEAR(red(p), t.planeAt(&Point3D::r, cx * 10, cy * 10), 1) << x << ", " << y;
                EXPECT_NEAR(green(p), t.planeAt(&Point3D::g, cx * 10, cy * 10), 1);
                EXPECT_NEAR(blue(p), t.planeAt(&Point3D::b, cx * 10, cy * 10), 1);
            } else if (!inside(cx, cy, -0.75)) {
                EXPECT_EQ(p, 0u) << x << ", " << y;
            }
        }
    }
    // The triangle covers 79000 ÷ 2 ÷ 100 = 395 surface pixels, so over 300 must remain once the
    // border band is taken off. This guards against the loop checking hardly any pixel.
    EXPECT_GT(painted, 300);
}

// A page lit from the top left, its paper slightly warm, with lines of
// dark words: the shading multiplies paper and ink alike.
struct ShadedPage {
    Bitmap page;
    std::vector<bool> ink;
};

ShadedPage shadedPage(int w, int h) {
    ShadedPage s{Bitmap(w, h, false), std::vector<bool>(std::size_t(w) * h, false)};
    // The fixed seed and a plain modulus give the same words everywhere; the standard fixes the
    // generator's sequence but not the results of its distributions.
    std::mt19937 rng(7);
    for (int top = 40; top + 14 < h - 30; top += 34) {
        for (int x = 40; x < w - 100;) {
            // Words are 20 to 69 pixels long. One starting at the last allowed x, w − 101, ends at
            // w − 33 at most, so no flag is written past the row.
            const int len = 20 + int(rng() % 50);
            for (int y = top; y < top + 14; ++y) {
                for (int k = x; k < x + len; ++k)
                    s.ink[std::size_t(y) * w + k] = true;
            }
            x += len + 12;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double light = 1 - 0.2 * x / w - 0.15 * y / h;
            const bool ink = s.ink[std::size_t(y) * w + x];
            s.page.setPixel32(x, y,
                              ink ? argb(int(40 * light), int(40 * light), int(55 * light))
                                  : argb(int(240 * light), int(232 * light), int(220 * light)));
        }
    }
    return s;
}

TEST(LevelerHolesTest, ABlackRunTakesTheLastPaintedValueBeforeIt) {
    const uint32_t B = 0xFF000000u, P = argb(200, 190, 180), Q = argb(120, 130, 140);
    struct Case {
        const char* what;
        std::vector<uint32_t> before, after;
    };
    const Case cases[] = {
        {"the first pixel has no predecessor", {B, P, B}, {B, P, P}},
        {"a run takes the value before it", {P, B, B, Q, B}, {P, P, P, Q, Q}},
        {"only exact black is a hole", {P, 0xFF000001u, 0x00000000u, B}, {P, 0xFF000001u, 0, 0}},
    };
    for (const Case& c : cases) {
        PixelVector pixels(c.before.begin(), c.before.end());
        // Pixels are repaired in place from left to right, so a repaired pixel feeds the next one.
        // In the last case the black pixel takes the 0 before it, because a fully transparent 0 is
        // a value and not a hole.
        Leveler::fillHoles(pixels);
        EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.end()), c.after) << c.what;
    }
}

TEST(LevelerApplyTest, SurfaceIsScaledUpSmoothly) {
    // Paper that brightens across the page, under a row of ink: the output
    // follows the surface, which steps every ten pixels unless it is smoothed.
    const int w = 400, h = 300, row = 150;
    Bitmap page(w, h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With constant ink, changes along its row come from the surface. The paper gains 3
            // levels in ten pixels: without smoothing the output would drop from 199 to 194 at
            // once near the left edge, more than the 2 allowed.
            const int p = y == row ? 100 : 130 + x * 120 / w;
            page.setPixel32(x, y, argb(p, p, p));
        }
    }
    Leveler leveler;
    const Bitmap out = leveler.apply(page);
    ASSERT_TRUE(leveler.levelled());
    int steepest = 0;
    for (int x = 0; x + 1 < w; ++x)
        steepest = std::max(
            steepest, std::abs(red(out.getPixel32(x + 1, row)) - red(out.getPixel32(x, row))));
    EXPECT_LE(steepest, 2);
    EXPECT_GT(red(out.getPixel32(40, row)), red(out.getPixel32(360, row)) + 50);
}

TEST(LevelerApplyTest, ShadedPaperComesOutWhiteAndInkStaysDark) {
    const ShadedPage s = shadedPage(937, 1213);
    Leveler leveler;
    const Bitmap out = leveler.apply(s.page);
    ASSERT_TRUE(leveler.levelled());
    ASSERT_EQ(out.width, 937);
    ASSERT_EQ(out.height, 1213);
    EXPECT_FALSE(out.transparent);
    std::size_t greyPaper = 0, paleInk = 0;
    for (std::size_t k = 0; k < out.pixels.size(); ++k) {
        const uint32_t p = out.pixels[k];
        const int darkest = std::min({red(p), green(p), blue(p)});
        const int lightest = std::max({red(p), green(p), blue(p)});
        if (s.ink[k]) {
            // Shading cancels out in the quotient: ink at 55 over paper at 220 gives 0.25 × 285 −
            // 20, about 51, well below 100.
            paleInk += lightest > 100;
        } else {
            greyPaper += darkest < 250;
        }
        ASSERT_EQ(p >> 24, 0xFFu);
    }
    EXPECT_EQ(greyPaper, 0u);
    EXPECT_EQ(paleInk, 0u);
}

TEST(LevelerApplyTest, EveryPixelIsItsLevelOverAnEvenPaper) {
    // Even paper gives an even surface, so each pixel's output is level()
    // of its own channels; one row runs through every level.
    Bitmap page(300, 200, false, argb(180, 170, 160));
    // The row takes 33 of a cell's 33 × 33 pixels, too few to move the paper levels away from 180,
    // 170 and 160.
    for (int c = 0; c < 256; ++c)
        page.setPixel32(20 + c, 100, argb(c, 255 - c, c / 2));
    Leveler leveler;
    const Bitmap out = leveler.apply(page);
    ASSERT_TRUE(leveler.levelled());
    for (int c = 0; c < 256; ++c) {
        const uint32_t p = out.getPixel32(20 + c, 100);
        EXPECT_EQ(red(p), leveler.level(c, 180)) << c;
        EXPECT_EQ(green(p), leveler.level(255 - c, 170)) << c;
        EXPECT_EQ(blue(p), leveler.level(c / 2, 160)) << c;
    }
    EXPECT_EQ(out.getPixel32(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(out.getPixel32(299, 199), 0xFFFFFFFFu);
}

TEST(LevelerApplyTest, ResultDoesNotDependOnTheThreadCount) {
    const Bitmap page = shadedPage(640, 905).page;
    Parallel::setThreadCount(1);
    const Bitmap alone = Leveler().apply(page);
    Parallel::setThreadCount(0);
    const Bitmap shared = Leveler().apply(page);
    EXPECT_EQ(alone.pixels, shared.pixels);
}

TEST(LevelerApplyTest, PagesWithNothingToLevelByComeBackUnchanged) {
    struct Case {
        const char* what;
        int w, h;
        uint32_t colour;
    };
    // The reasons run through the stages: no paper level, a spread of 160 ÷ 120, a side of 8 ÷ 9
    // cut down to 0, a tenth-size surface with no column or no row, and cells of 33 on a page 20
    // high.
    const Case cases[] = {
        {"dark page", 200, 300, argb(60, 60, 60)},
        {"strongly coloured page", 200, 300, argb(200, 120, 40)},
        {"narrower than the grid", 8, 100, argb(200, 200, 200)},
        {"no surface column", 9, 40, argb(200, 200, 200)},
        {"no surface row", 40, 9, argb(200, 200, 200)},
        {"lower than one cell", 300, 20, argb(200, 200, 200)},
    };
    for (const Case& c : cases) {
        Bitmap page(c.w, c.h, true, c.colour);
        page.setPixel32(0, 0, 0x80123456);
        Leveler leveler;
        const Bitmap out = leveler.apply(page);
        EXPECT_FALSE(leveler.levelled()) << c.what;
        EXPECT_EQ(out.transparent, page.transparent) << c.what;
        EXPECT_EQ(out.pixels, page.pixels) << c.what;
    }
}

TEST(LevelerApplyTest, SmallestLevelledPage) {
    Leveler leveler;
    // Ten pixels each way give a surface of a single pixel; one less in either direction is among
    // the unchanged pages above.
    const Bitmap out = leveler.apply(Bitmap(10, 10, false, argb(200, 200, 200)));
    EXPECT_TRUE(leveler.levelled());
    EXPECT_EQ(out.pixels, std::vector<uint32_t>(100, 0xFFFFFFFFu));
}

TEST(LevelerApplyTest, TimingLinesInOrder) {
    Leveler().apply(Bitmap(100, 100, false, argb(200, 200, 200)));
    const std::string log = readText(LOG);
    // Earlier tests write the same names to the same log, so the search starts from the first line
    // of the latest run.
    std::size_t at = log.rfind("image chargée");
    ASSERT_NE(at, std::string::npos);
    for (const char* name : {"Image quadrillée", "Bords tracés \\t", "image delauniaisée",
                             "Remplissage du sprite", "correction des ptits trous", "draw sprite",
                             "undefined", "init", "vectorisation", "bitmappé"}) {
        // Searching on from the previous match is what checks the order.
        at = log.find(name, at);
        ASSERT_NE(at, std::string::npos) << name;
    }
}

}  // namespace
