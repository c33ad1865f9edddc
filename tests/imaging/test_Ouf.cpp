#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "imaging/ExtractionCarte.h"
#include "imaging/Ouf.h"
#include "support/TestSupport.h"

namespace {

// The line transform logs its steps; keep them out of the user's data folder.
const std::filesystem::path& LOG = logToTempFolder();

constexpr uint32_t WHITE = 0xFFFFFFFF;

Bitmap blackMap(int w, int h) {
    return Bitmap(w, h, true, 0xFF000000);
}

// A vertical run of `n` white pixels at column x, from row y0 down.
void column(Bitmap& map, int x, int n, int y0 = 0) {
    for (int y = y0; y < y0 + n; ++y)
        map.setPixel32(x, y, WHITE);
}

void row(Bitmap& map, int y, int n, int x0 = 0) {
    for (int x = x0; x < x0 + n; ++x)
        map.setPixel32(x, y, WHITE);
}

double degrees(const Point3D& line) {
    return line.X / Ouf::constante;
}

struct Line {
    double degrees;
    double rho;
    double votes;
};

void expectLines(const std::vector<Point3D>& found, const std::vector<Line>& expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(degrees(found[i]), expected[i].degrees, 1e-9) << "line " << i;
        EXPECT_EQ(found[i].Y, expected[i].rho) << "line " << i;
        EXPECT_EQ(found[i].Z, expected[i].votes) << "line " << i;
    }
}

TEST(OufTest, NoMapOrNoVoteGivesNoLines) {
    Ouf ouf;
    EXPECT_TRUE(ouf.apply(nullptr, {0, 90}, 25, 10).empty());
    const Bitmap black = blackMap(88, 66);
    EXPECT_TRUE(ouf.apply(&black, ExtractionCarte::listeAngles(0.6), 25, 10).empty());
}

TEST(OufTest, AnyThresholdBelowWhiteLetsExactlyTheWhitePixelsVote) {
    Bitmap map = blackMap(88, 66);
    column(map, 30, 40);
    row(map, 50, 50, 35);
    const std::vector<double> angles{0, 90};
    Ouf ouf;
    for (uint32_t threshold : {0u, 1u, 128u, 254u}) {
        SCOPED_TRACE(threshold);
        expectLines(ouf.apply(&map, angles, threshold, 10), {{0, 30, 40}, {90, 50, 50}});
    }
    for (uint32_t threshold : {255u, 4294967295u}) {
        EXPECT_TRUE(ouf.apply(&map, angles, threshold, 10).empty()) << threshold;
    }
}

// The first floor is diag / 10: 11 on 88 × 66 (diag 110), 40 on 240 × 320 (diag 400).
struct FloorCase {
    int w, h, floor;
};

void PrintTo(const FloorCase& c, std::ostream* out) {
    *out << c.w << 'x' << c.h;
}
class FirstFloorTest : public testing::TestWithParam<FloorCase> {};

TEST_P(FirstFloorTest, ALineNeedsMoreVotesThanTheFloor) {
    const FloorCase c = GetParam();
    Bitmap map = blackMap(c.w, c.h);
    column(map, 5, c.floor);
    column(map, 40, c.floor + 1);
    expectLines(Ouf().apply(&map, {0}, 25, 10), {{0, 40, double(c.floor + 1)}});
}

INSTANTIATE_TEST_SUITE_P(MapSizes, FirstFloorTest,
                         testing::Values(FloorCase{88, 66, 11}, FloorCase{240, 320, 40}),
                         PrintedName());

TEST(OufTest, VerticalSegmentVotesForItsTwinNear180DegreesWhichComesFirst) {
    // With the accumulated 0.6° list the last angle falls short of 180° only by
    // rounding, so (0°, 10) and (≈180°, −10) get the same votes. Equal
    // candidates keep their cell order, ρ ascending: the twin leads.
    Bitmap map = blackMap(88, 66);
    column(map, 10, 30, 20);
    const std::vector<double> angles = ExtractionCarte::listeAngles(0.6);
    const std::vector<Point3D> lines = Ouf().apply(&map, angles, 25, 10);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].X, angles.back() * Ouf::constante);
    EXPECT_EQ(lines[0].Y, -10);
    EXPECT_EQ(lines[0].Z, 30);
    EXPECT_EQ(lines[1].X, 0);
    EXPECT_EQ(lines[1].Y, 10);
    EXPECT_EQ(lines[1].Z, 30);
    EXPECT_EQ(lines[0].id, 0);
    EXPECT_TRUE(std::isnan(lines[0].r) && std::isnan(lines[0].g) && std::isnan(lines[0].b));
}

// Near-duplicates: |sin Δθ| ≤ 0.01 and |Δρ| ≤ 2 % of diag (2.2 on 88 × 66).
struct DuplicateCase {
    const char* name;
    std::vector<double> angles;
    int secondColumn;  // beside a 30-pixel column at x = 10; this one has 20
    std::vector<Line> expected;
};

void PrintTo(const DuplicateCase& c, std::ostream* out) {
    *out << c.name;
}

class DuplicateTest : public testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateTest, KeepsOnlyTheFirstOfTwoCloseLines) {
    const DuplicateCase& c = GetParam();
    Bitmap map = blackMap(88, 66);
    column(map, 10, 30);
    if (c.secondColumn >= 0) column(map, c.secondColumn, 20, 40);
    expectLines(Ouf().apply(&map, c.angles, 25, 10), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateTest,
    testing::Values(
        DuplicateCase{"FourPixelsApartAreTwoLines", {0}, 14, {{0, 10, 30}, {0, 14, 20}}},
        DuplicateCase{"TwoPixelsApartAreOneLine", {0}, 12, {{0, 10, 30}}},
        // 179.6° and 0° are almost parallel; ρ −1 and 1 differ by 2, ρ −10 and 10 by 20.
        DuplicateCase{"OppositeAnglesNearTheOriginAreOneLine",
                      {0, 179.6},
                      1,
                      {{179.6, -10, 30}, {0, 10, 30}, {179.6, -1, 20}}},
        DuplicateCase{
            "OppositeAnglesFarApartAreTwoLines", {0, 179.6}, -1, {{179.6, -10, 30}, {0, 10, 30}}}),
    PrintedName());

TEST(OufTest, BudgetIsPerGroupAndGroupBFillsWhatAIsShort) {
    // 12 vertical lines, 3 horizontal ones below them, all well apart.
    Bitmap map = blackMap(240, 320);
    for (int i = 0; i < 12; ++i)
        column(map, 10 + 18 * i, 100 + 5 * i);
    for (int i = 0; i < 3; ++i)
        row(map, 250 + 20 * i, 230 - i);
    Ouf ouf;
    const std::vector<Point3D> ten = ouf.apply(&map, {0, 90}, 25, 10);
    ASSERT_EQ(ten.size(), 13u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ten[i].Y, 10 + 18 * (11 - i));  // most votes first
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ten[10 + i].Y, 250 + 20 * i);

    const std::vector<Point3D> two = ouf.apply(&map, {0, 90}, 25, 2);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[2].Y, 250);

    // Group A yields nothing at 90°: the horizontal lines take the whole budget of 4.
    Bitmap rows = blackMap(240, 320);
    for (int i = 0; i < 6; ++i)
        row(rows, 20 + 40 * i, 200 - i);
    EXPECT_EQ(ouf.apply(&rows, {0, 90}, 25, 2).size(), 4u);
}

TEST(OufTest, FortyFiveDegreesBelongsToGroupB) {
    Bitmap map = blackMap(88, 66);
    column(map, 5, 60);
    for (int i = 0; i < 50; ++i)
        map.setPixel32(20 + i, 55 - i, WHITE);  // x + y = 75
    // One line per group: the 45° line is B's, after A's vertical one.
    const std::vector<Point3D> lines = Ouf().apply(&map, {0, 45}, 25, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(degrees(lines[0]), 0);
    EXPECT_NEAR(degrees(lines[1]), 45, 1e-12);
    EXPECT_EQ(lines[1].Y, std::round(75 * std::sqrt(0.5)));
}

TEST(OufTest, NextFloorIsTwelveTenthsCutAndAlwaysGrows) {
    const std::vector<std::pair<int, int>> steps{{40, 48}, {48, 57}, {57, 68}, {11, 13},
                                                 {13, 15}, {5, 6},   {4, 5},   {0, 1}};
    for (auto [floor, next] : steps)
        EXPECT_EQ(Ouf::nextFloor(floor), next) << floor;
    EXPECT_EQ(Ouf::nextFloor(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
}

// 240 × 320 with one vertical line of 69 votes and thirty of 68.
Bitmap crowdedVerticals() {
    Bitmap map = blackMap(240, 320);
    column(map, 5, 69);
    for (int x = 10; x < 40; ++x)
        column(map, x, 68);
    return map;
}

TEST(OufTest, CrowdedGroupRaisesTheFloorWhichLeavesTheSmallGroupAlone) {
    // 240 × 320, one line per group: limit 25 candidates. Group A holds 31
    // candidates (one of 69 votes, thirty of 68), so the floor climbs 40, 48,
    // 57, 68 and only the 69 survives. Group B's one candidate of 45 votes,
    // below the raised floor, is kept because B was never too large.
    Bitmap map = crowdedVerticals();
    row(map, 300, 45, 100);
    expectLines(Ouf().apply(&map, {0, 90}, 25, 1), {{0, 5, 69}, {90, 300, 45}});
}

TEST(OufTest, CrowdedGroupStopsRaisingTheFloorBeforeItLosesItsBestLines) {
    // Group A as above leaves the floor at 68. Group B then holds 26
    // candidates (one of 45 votes, twenty-five of 60), more than 25; raising
    // the floor from 68 to 81 would leave none, so it stays, B keeps its 26
    // and its strongest line is picked.
    Bitmap map = crowdedVerticals();
    row(map, 100, 45, 100);
    for (int i = 1; i <= 25; ++i)
        row(map, 100 + 8 * i, 60, 100);
    expectLines(Ouf().apply(&map, {0, 90}, 25, 1), {{0, 5, 69}, {90, 108, 60}});
    // With a budget of 2 (limit 50) group A is small enough from the start
    // and keeps its thirty-one; the floor stays at 40.
    const std::vector<Point3D> two = Ouf().apply(&map, {0, 90}, 25, 2);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[0].Z, 69);
    EXPECT_EQ(two[2].Z, 60);
}

TEST(OufTest, VoteBeyondTheLastRowIsDropped) {
    // 9 × 4: diag 9 and a floor of 0, so a single vote makes a line. The far
    // corner pixel (8, 3), seen along its own direction, is 8.544 from the
    // origin and rounds to ρ 9, one row beyond ρ −9 to 8: its vote must not
    // land in the last row (or anywhere else). Five angles: four for the
    // vector path, one for the scalar tail.
    Bitmap map = blackMap(9, 4);
    map.setPixel32(8, 3, WHITE);
    const double own = std::atan2(3.0, 8.0) / Ouf::constante;
    EXPECT_TRUE(Ouf().apply(&map, {own, own, own, own, own}, 25, 10).empty());
    // Along 0° the same pixel is a line at ρ 8.
    expectLines(Ouf().apply(&map, {0}, 25, 10), {{0, 8, 1}});
}

// An angle in degrees whose cosine, as the line transform computes it, is
// exactly c; NaN when none lies within a few thousand steps of arccos c.
double angleWithCosine(double c) {
    double d = std::acos(c) / Ouf::constante;
    for (int i = 0; i < 3000; ++i)
        d = std::nextafter(d, -1.0);
    for (int i = 0; i < 6000; ++i, d = std::nextafter(d, 1000.0)) {
        if (std::cos(d * Ouf::constante) == c) return d;
    }
    return std::nan("");
}

// Restores the vector path when a test that turned it off ends.
struct ScalarPath {
    ScalarPath() { Ouf::allowAvx2(false); }
    ~ScalarPath() { Ouf::allowAvx2(true); }
};

TEST(OufTest, DistancesHalfwayBetweenRowsRoundUpOnBothPaths) {
    // 9 × 1: diag 9, floor 0. The pixel (4, 0) lies exactly halfway between
    // two rows along angles whose cosines are 0.625, −0.625 and 0.875: 2.5
    // gives 3 (not 2, to even), −2.5 gives −2 (not −3, away from zero), 3.5
    // gives 4. The vector path rounds ρ + diag to even and then steps the
    // halves up: −2.5 + 9 and 3.5 + 9 are the halves that rounding to even
    // would send down.
    const double up = angleWithCosine(0.625), down = angleWithCosine(-0.625);
    const double steep = angleWithCosine(0.875);
    ASSERT_FALSE(std::isnan(up) || std::isnan(down) || std::isnan(steep));
    Bitmap map = blackMap(9, 1);
    map.setPixel32(4, 0, WHITE);
    // Group A: 0° and the steep angle, both at ρ 4. Group B in cell order.
    const std::vector<Line> expected{{0, 4, 1}, {steep, 4, 1}, {down, -2, 1}, {up, 3, 1}};
    for (bool scalar : {false, true}) {
        SCOPED_TRACE(scalar ? "scalar path" : "vector path where the processor has one");
        std::optional<ScalarPath> forced;
        if (scalar) forced.emplace();
        expectLines(Ouf().apply(&map, {0, up, down, steep}, 25, 10), expected);
    }
}

TEST(OufTest, AngleThatIsNotANumberIsRefused) {
    const Bitmap map = blackMap(8, 8);
    EXPECT_THROW(Ouf().apply(&map, {0, std::nan("")}, 25, 10), std::invalid_argument);
}

}  // namespace
