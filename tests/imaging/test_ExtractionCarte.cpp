#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "file/Trace.h"
#include "imaging/ExtractionCarte.h"
#include "imaging/Ouf.h"
#include "platform/Deployment.h"
#include "support/SamplePage.h"
#include "support/SyntheticPhoto.h"
#include "support/TestSupport.h"

namespace {

// The extractor logs its steps; keep them out of the user's data folder.
const std::filesystem::path& LOG = logToTempFolder();

Point3D line(double degrees, double rho, double votes = 1) {
    Point3D l(degrees * Ouf::constante, rho);
    l.Z = votes;
    return l;
}

void expectPoints(const std::vector<Point2D>& found, const std::vector<Point2D>& expected,
                  double tolerance = 1e-9) {
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(found[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(found[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

// The worker's extractor, and the corner-adjustment screen's settings on top.
void asTheWorker(ExtractionCarte& e) {
    e.floux = 3;
    e.pas = 0.6;
    e.nb_lignes = 10;
    e.seuilBasOuf = 25;
    e.distanceMin = 10;
}

ExtractionParams screenSettings(double seuilBasOuf = 30) {
    ExtractionParams p;
    p.values = {{"pas", 0.4}, {"debug", false}, {"nb_lignes", 10}, {"seuilBasOuf", seuilBasOuf}};
    return p;
}

TEST(ExtractionCarteTest, AngleListAccumulatesItsStep) {
    const std::vector<double> fine = ExtractionCarte::listeAngles(0.6);
    ASSERT_EQ(fine.size(), 301u);
    EXPECT_LT(fine.back(), 180);
    EXPECT_GT(fine.back(), 180 - 1e-9);
    const std::vector<double> screen = ExtractionCarte::listeAngles(0.4);
    ASSERT_EQ(screen.size(), 450u);
    EXPECT_NEAR(screen.back(), 179.6, 1e-9);
    const std::vector<double> coarse = ExtractionCarte::listeAngles(1.5);
    ASSERT_EQ(coarse.size(), 120u);
    EXPECT_EQ(coarse.back(), 178.5);
    for (double bad : {0.0, -0.5, std::nan(""), 1e-5}) {
        EXPECT_THROW(ExtractionCarte::listeAngles(bad), std::invalid_argument) << bad;
    }
}

// Grey bitmaps given as (level, pixel count) runs.
Bitmap greyLevels(const std::vector<std::pair<int, int>>& runs) {
    int n = 0;
    for (auto [level, count] : runs)
        n += count;
    Bitmap b(n, 1, false);
    int x = 0;
    for (auto [level, count] : runs) {
        for (int i = 0; i < count; ++i)
            b.pixels[x++] = 0xFF000000u | uint32_t(level) * 0x010101u;
    }
    return b;
}

struct BoundsCase {
    const char* name;
    std::vector<std::pair<int, int>> runs;
    int b0, b1;
};

void PrintTo(const BoundsCase& c, std::ostream* out) {
    *out << c.name;
}

class BoundsTest : public testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsTest, BoundsAreWhereTheCountsPass15And85Percent) {
    const BoundsCase& c = GetParam();
    EXPECT_EQ(ExtractionCarte::bornesHistogramme(greyLevels(c.runs).histogram()),
              std::make_pair(c.b0, c.b1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsTest,
    testing::Values(BoundsCase{"Spread", {{20, 10}, {60, 10}, {120, 60}, {180, 20}}, 60, 180},
                    BoundsCase{
                        "ExactlyFifteenPercentIsNotPast", {{20, 15}, {60, 70}, {180, 15}}, 60, 180},
                    // Black is left out of the total (level 0 counts transparent pixels only).
                    BoundsCase{"BlackIsNotCounted", {{0, 50}, {200, 50}}, 200, 200},
                    BoundsCase{"AllBlack", {{0, 100}}, 0, 0},
                    BoundsCase{"Uniform", {{128, 100}}, 128, 128}),
    PrintedName());

TEST(ExtractionCarteTest, StretchMapsTheBoundsOntoBlackAndWhite) {
    // 60 to 0, 180 to 255, linear between (gain 2.125); rounded to the
    // nearest, halves up (120 gives 127.5).
    const std::vector<std::pair<int, int>> levels{{0, 0},     {59, 0},    {60, 0},    {61, 2},
                                                  {120, 128}, {179, 253}, {180, 255}, {255, 255}};
    std::vector<std::pair<int, int>> runs;
    for (auto [in, out] : levels)
        runs.push_back({in, 1});
    Bitmap b = greyLevels(runs);
    ExtractionCarte::etirerContraste(b, 60, 180);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(b.pixels[i], 0xFF000000u | uint32_t(levels[i].second) * 0x010101u)
            << "level " << levels[i].first;
    }
}

TEST(ExtractionCarteTest, CoincidingBoundsLeaveTheLevels) {
    Bitmap grey = greyLevels({{128, 4}, {200, 1}});
    const Bitmap before = grey;
    ExtractionCarte::etirerContraste(grey, 128, 128);
    EXPECT_EQ(grey.pixels, before.pixels);

    // Through the whole pipeline: a uniform and an all-black photo find no
    // page and keep real levels (grey 128 ends as 0.99 × 128 in blue).
    for (uint32_t level : {128u, 0u}) {
        Bitmap photo(40, 30, false, 0xFF000000u | level * 0x010101u);
        ExtractionCarte e;
        EXPECT_TRUE(e.extrairePoints(photo).empty());
        for (uint32_t p : photo.pixels)
            ASSERT_EQ(p, 0xFF000000u | uint32_t(std::lround(0.99 * level)));
    }
}

// What the line transform returns on an 88 × 66 map: group A (0°) first,
// then B (90°); regrouping reverses the first group.
const std::vector<Point3D> EXAMPLE_LINES{line(0, 70), line(0, 20), line(90, 10), line(90, 50)};

TEST(ExtractionCarteTest, RegroupingReversesTheFirstLinesGroup) {
    const GroupesLignes g = ExtractionCarte::regrouper(EXAMPLE_LINES);
    ASSERT_EQ(g.lignes_horizontales.size(), 2u);
    EXPECT_EQ(g.lignes_horizontales[0].Y, 20);
    EXPECT_EQ(g.lignes_horizontales[1].Y, 70);
    ASSERT_EQ(g.lignes_verticales.size(), 2u);
    EXPECT_EQ(g.lignes_verticales[0].Y, 10);
    EXPECT_EQ(g.lignes_verticales[1].Y, 50);
    // Within 45.57° of the first line's orientation, modulo 180°: 175° is
    // 15° from 10°.
    const GroupesLignes wide =
        ExtractionCarte::regrouper({line(10, 5), line(55, 5), line(56, 5), line(175, 5)});
    ASSERT_EQ(wide.lignes_horizontales.size(), 3u);
    EXPECT_EQ(wide.lignes_horizontales[0].X, 175 * Ouf::constante);
    EXPECT_EQ(wide.lignes_horizontales[1].X, 55 * Ouf::constante);
    ASSERT_EQ(wide.lignes_verticales.size(), 1u);
    EXPECT_EQ(wide.lignes_verticales[0].X, 56 * Ouf::constante);
}

TEST(ExtractionCarteTest, BothSidesOfAKeystonedUprightPageShareAGroup) {
    // The left side leans one way (178°, ρ −20), the right side the other
    // (2°, ρ 70): the same orientation, so one group, and the page is found.
    const GroupesLignes g =
        ExtractionCarte::regrouper({line(178, -20), line(2, 70), line(90, 10), line(90, 50)});
    ASSERT_EQ(g.lignes_horizontales.size(), 2u);
    ASSERT_EQ(g.lignes_verticales.size(), 2u);
    EXPECT_TRUE(ExtractionCarte::meilleurQuadrilatere(g, 88, 66).has_value());
}

TEST(ExtractionCarteTest, WorkedExampleOn88x66) {
    const GroupesLignes g = ExtractionCarte::regrouper(EXAMPLE_LINES);
    auto corners = ExtractionCarte::meilleurQuadrilatere(g, 88, 66);
    ASSERT_TRUE(corners.has_value());
    const std::vector<Point2D> ordered(corners->begin(), corners->end());
    expectPoints(ordered, {{20, 10}, {20, 50}, {70, 50}, {70, 10}});
    EXPECT_NEAR(ExtractionCarte::AirePoly(ordered), 2000, 1e-6);
    ExtractionCarte::ordonnerCoins(*corners);
    expectPoints({corners->begin(), corners->end()}, {{20, 10}, {70, 10}, {70, 50}, {20, 50}});
    std::vector<Point2D> asLines[2];
    for (const Point3D& l : g.lignes_horizontales)
        asLines[0].push_back(l.getPoint());
    for (const Point3D& l : g.lignes_verticales)
        asLines[1].push_back(l.getPoint());
    expectPoints(ExtractionCarte::detecterIntersections(asLines[0], asLines[1]),
                 {{20, 10}, {20, 50}, {70, 10}, {70, 50}});

    // The first group the other way round: the same four corners run
    // clockwise, the signed area is −2000, and the same page comes out.
    GroupesLignes reversed = g;
    std::swap(reversed.lignes_horizontales[0], reversed.lignes_horizontales[1]);
    auto twin = ExtractionCarte::meilleurQuadrilatere(reversed, 88, 66);
    ASSERT_TRUE(twin.has_value());
    EXPECT_NEAR(ExtractionCarte::AirePoly({twin->begin(), twin->end()}), -2000, 1e-6);
    ExtractionCarte::ordonnerCoins(*twin);
    expectPoints({twin->begin(), twin->end()}, {{20, 10}, {70, 10}, {70, 50}, {20, 50}});
}

TEST(ExtractionCarteTest, SearchNeedsTwoLinesPerGroupFourCornersInsideAndRoom) {
    auto search = [](std::vector<Point3D> lines, int w = 88, int h = 66) {
        return ExtractionCarte::meilleurQuadrilatere(ExtractionCarte::regrouper(std::move(lines)),
                                                     w, h);
    };
    EXPECT_FALSE(search({line(0, 70), line(0, 20), line(90, 10)}));
    EXPECT_FALSE(search({line(0, 70), line(0, 20), line(10, 30)}));
    // A corner outside the map (x = 90 ≥ 88).
    EXPECT_FALSE(search({line(0, 90), line(0, 20), line(90, 10), line(90, 50)}));
    // Inside but small: 20 × 40 = 800, not above 0.15 × 88 × 66 = 871.2,
    // whichever way round the corners come.
    EXPECT_FALSE(search({line(0, 40), line(0, 20), line(90, 10), line(90, 50)}));
    EXPECT_FALSE(search({line(0, 20), line(0, 40), line(90, 10), line(90, 50)}));
}

TEST(ExtractionCarteTest, LinesMoreThan30DegreesApartAreNoPairOfOppositeSides) {
    // The lines of the sample photo's thumbnail: its right (3.6°) and left
    // (6.6°) sides, its top and bottom, and a line along the print's aliased
    // strokes (142.8°, 40.8° from the right side). Across the print the page
    // would win by one vote; opposite sides never converge that much.
    GroupesLignes g;
    g.lignes_horizontales = {line(142.8, -8, 35), line(6.6, 16, 34), line(3.6, 77, 36)};
    g.lignes_verticales = {line(94.8, 54, 44), line(85.2, 12, 41)};
    auto best = ExtractionCarte::meilleurQuadrilatere(g, 88, 66);
    ASSERT_TRUE(best);
    for (const Point2D& p : *best)
        EXPECT_TRUE(p.x < 16 || p.x > 73) << p.x << ", " << p.y;
    // The bound itself, for a left side through (30, 30) leaning either way
    // against the upright right side: 29° off still makes a page, 31° does not.
    auto search = [](double degrees) {
        const double a = degrees * Ouf::constante;
        const double rho = 30 * (std::cos(a) + std::sin(a));
        return ExtractionCarte::meilleurQuadrilatere(
            ExtractionCarte::regrouper(
                {line(0, 70), line(degrees, rho), line(90, 10), line(90, 50)}),
            88, 66);
    };
    for (double degrees : {29, 151})
        EXPECT_TRUE(search(degrees)) << degrees;
    for (double degrees : {31, 149})
        EXPECT_FALSE(search(degrees)) << degrees;
}

TEST(ExtractionCarteTest, OfEqualScoresTheFirstQuadrilateralFoundStays) {
    GroupesLignes g;
    g.lignes_horizontales = {line(0, 10), line(0, 40), line(0, 70)};
    g.lignes_verticales = {line(90, 10), line(90, 50)};
    auto best = ExtractionCarte::meilleurQuadrilatere(g, 88, 66);
    ASSERT_TRUE(best);
    expectPoints({best->begin(), best->end()}, {{10, 10}, {10, 50}, {40, 50}, {40, 10}});
    // More votes win whatever the order.
    g.lignes_horizontales[2].Z = 2;
    best = ExtractionCarte::meilleurQuadrilatere(g, 88, 66);
    ASSERT_TRUE(best);
    EXPECT_NEAR((*best)[0].x, 10, 1e-9);
    EXPECT_NEAR((*best)[2].x, 70, 1e-9);
}

struct OrderCase {
    const char* name;
    std::array<Point2D, 4> corners;
    std::array<Point2D, 4> expected;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class CornerOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(CornerOrderTest, ClockwiseFromTheCornerNearestTheOrigin) {
    std::array<Point2D, 4> c = GetParam().corners;
    ExtractionCarte::ordonnerCoins(c);
    expectPoints({c.begin(), c.end()}, {GetParam().expected.begin(), GetParam().expected.end()}, 0);
}

// Two corners near the origin; the kept distance is cut to an integer, so a
// later corner must be nearer than the integer part of the first's distance.
constexpr Point2D A{10.7, 0}, B{60, 5}, C{50, 60}, NEAR_10_3{0, 10.3}, NEAR_9_9{0, 9.9};
INSTANTIATE_TEST_SUITE_P(
    Cases, CornerOrderTest,
    testing::Values(OrderCase{"Later10_3LosesTo10_7", {A, B, C, NEAR_10_3}, {A, B, C, NEAR_10_3}},
                    OrderCase{"Later9_9Beats10_7", {A, B, C, NEAR_9_9}, {NEAR_9_9, A, B, C}},
                    OrderCase{
                        "CounterClockwiseIsReversed", {NEAR_9_9, C, B, A}, {NEAR_9_9, A, B, C}}),
    PrintedName());

TEST(ExtractionCarteTest, IntersectionNeedsLines45To135DegreesApartEitherWay) {
    auto cross = [](double first, double second) {
        return ExtractionCarte::detecterIntersections({{first * Ouf::constante, 20}},
                                                      {{second * Ouf::constante, 10}});
    };
    expectPoints(cross(0, 90), {{20, 10}});
    expectPoints(cross(90, 0), {{10, 20}});
    for (auto [first, second] : {std::pair{10, 140}, {140, 10}, {0, 134}, {134, 0}, {170, 80}}) {
        EXPECT_EQ(cross(first, second).size(), 1u) << first << "° and " << second << "°";
    }
    for (auto [first, second] : {std::pair{0, 30}, {30, 0}, {10, 150}, {150, 10}, {0, 136}}) {
        EXPECT_TRUE(cross(first, second).empty()) << first << "° and " << second << "°";
    }
    // Crossing 4000 pixels from the first line's foot: outside its segment.
    EXPECT_TRUE(
        ExtractionCarte::detecterIntersections({{0, 0}}, {{90 * Ouf::constante, 4000}}).empty());
    // Parallel segments never meet.
    EXPECT_FALSE(ExtractionCarte::lineIntersectLine({0, 0}, {10, 0}, {0, 5}, {10, 5}));
}

// "counts as false": a missing, 0, NaN, false or null setting keeps the field.
struct SettingCase {
    const char* key;
    nlohmann::json value;
    double floux, pas, seuilBasOuf;
    int nb_lignes;
    bool debug = false;
};

// The key and the value given; NaN spelt out, as JSON would write it null.
void PrintTo(const SettingCase& c, std::ostream* out) {
    if (!c.key[0]) {
        *out << "NoSetting";
    } else if (c.value.is_number_float() && std::isnan(c.value.get<double>())) {
        *out << c.key << " NaN";
    } else {
        *out << c.key << ' ' << c.value.dump();
    }
}

class SettingsTest : public testing::TestWithParam<SettingCase> {};

TEST_P(SettingsTest, OnlyValuesThatCountAsTrueReplaceTheField) {
    const SettingCase& c = GetParam();
    ExtractionCarte e;
    ExtractionParams p;
    if (c.key[0]) p.values[c.key] = c.value;
    Bitmap photo(12, 10, false, 0xFF808080);
    e.extrairePoints(photo, &p);
    EXPECT_EQ(e.floux, c.floux);
    EXPECT_EQ(e.pas, c.pas);
    EXPECT_EQ(e.seuilBasOuf, c.seuilBasOuf);
    EXPECT_EQ(e.nb_lignes, c.nb_lignes);
    EXPECT_EQ(e.debug(), c.debug);
}

const double NaN = std::numeric_limits<double>::quiet_NaN();
std::vector<SettingCase> settingCases() {
    std::vector<SettingCase> cases{{"", nullptr, 3, 1.5, 30, 20}};
    for (const char* key : {"floux", "pas", "seuilBasOuf", "nb_lignes", "debug"}) {
        for (const nlohmann::json& falsy :
             {nlohmann::json(0), nlohmann::json(0.0), nlohmann::json(NaN), nlohmann::json(false),
              nlohmann::json(nullptr)}) {
            cases.push_back({key, falsy, 3, 1.5, 30, 20});
        }
    }
    cases.push_back({"floux", 2, 2, 1.5, 30, 20});
    cases.push_back({"pas", 0.4, 3, 0.4, 30, 20});
    cases.push_back({"seuilBasOuf", 24.3, 3, 1.5, 24.3, 20});
    cases.push_back({"seuilBasOuf", -1, 3, 1.5, -1, 20});
    cases.push_back({"nb_lignes", 7.9, 3, 1.5, 30, 7});
    cases.push_back({"nb_lignes", -3.7, 3, 1.5, 30, -3});
    cases.push_back({"debug", true, 3, 1.5, 30, 20, true});
    cases.push_back({"debug", 1, 3, 1.5, 30, 20, true});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Table, SettingsTest, testing::ValuesIn(settingCases()), PrintedName());

void expectRefused(const std::vector<nlohmann::json>& bad) {
    for (const nlohmann::json& values : bad) {
        ExtractionCarte e;
        ExtractionParams p;
        p.values = values;
        Bitmap photo(12, 10, false);
        EXPECT_THROW(e.extrairePoints(photo, &p), std::invalid_argument) << Trace::text(values);
    }
}

TEST(ExtractionCarteTest, SettingsOfTheWrongKindAreRefused) {
    expectRefused({{{"pas", "0.4"}},
                   {{"nb_lignes", 1e12}},
                   {{"angles", 90}},
                   {{"angles", {0, "90"}}},
                   {{"floux", {1, 2}}},
                   {{"pas", -0.5}},
                   nlohmann::json::array({1})});
}

// Regression: naming a text that is not UTF-8 in the refusal made the JSON
// library raise its own type_error instead.
TEST(ExtractionCarteTest, TextThatIsNotUtf8IsRefusedLikeAnyBadSetting) {
    const std::string notUtf8 = "\xFF\xFE";
    expectRefused({{{"floux", notUtf8}},
                   {{"angles", {0, notUtf8}}},
                   {{"debug", {{"mode", notUtf8}}}},
                   nlohmann::json(notUtf8)});
}

TEST(ExtractionCarteTest, SettingsThatWouldHangOrExhaustMemoryAreRefusedUntouched) {
    // On a thumbnail (diag 110: 221 rows with the spare one) MAX_CELLS
    // counters hold 37957 angles. nb_lignes 1000 would make the search run
    // for minutes; pas 0.001 would ask for 160 MB of counters.
    const std::size_t mostAngles = Ouf::MAX_CELLS / 221;
    const Bitmap original = syntheticPhoto(88, 66, turnedRectangle({44, 33}, 50, 40, 8));
    const std::vector<nlohmann::json> refused{
        {{"nb_lignes", 1000}},
        {{"nb_lignes", ExtractionCarte::MAX_NB_LIGNES + 1}},
        {{"pas", 0.001}},
        {{"angles", std::vector<double>(mostAngles + 1, 45.0)}}};
    for (const nlohmann::json& values : refused) {
        ExtractionCarte e;
        asTheWorker(e);
        ExtractionParams p;
        p.values = values;
        Bitmap photo = original;
        EXPECT_THROW(e.extrairePoints(photo, &p), std::invalid_argument)
            << values.dump().substr(0, 40);
        EXPECT_EQ(photo.pixels, original.pixels) << values.dump().substr(0, 40);
    }
    ExtractionCarte direct;
    asTheWorker(direct);
    direct.nb_lignes = 1000;
    Bitmap photo = original;
    EXPECT_THROW(direct.extrairePoints(photo), std::invalid_argument);

    // The bounds themselves pass (a blank photo keeps the runs short).
    const Bitmap blank(88, 66, false, 0xFF808080);
    ExtractionCarte atBounds;
    ExtractionParams p;
    p.values = {{"nb_lignes", ExtractionCarte::MAX_NB_LIGNES},
                {"angles", std::vector<double>(mostAngles, 45.0)}};
    photo = blank;
    EXPECT_NO_THROW(atBounds.extrairePoints(photo, &p));
}

// The shortest closed path through four points. On the 20 × 10 rectangle
// P0..P3 (clockwise) the sides are 20 and 10 and the diagonals 22.4.
constexpr Point2D P0{0, 0}, P1{20, 0}, P2{20, 10}, P3{0, 10};
struct PathCase {
    const char* name;
    std::array<Point2D, 4> t, expected;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class ShortestPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ShortestPathTest, OrdersTheCornersAlongTheShortestClosedPath) {
    const std::array<Point2D, 4> found = ExtractionCarte::parCheminLePlusCourt(GetParam().t);
    expectPoints({found.begin(), found.end()},
                 {GetParam().expected.begin(), GetParam().expected.end()}, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortestPathTest,
                         testing::Values(
                             // 1234 (60) is shortest: kept as given.
                             PathCase{"InOrder", {P0, P1, P2, P3}, {P0, P1, P2, P3}},
                             // 1234 (64.7) beats 1243 (84.7), but 1423 (60) beats both.
                             PathCase{"FirstBranchTakes1423", {P0, P2, P1, P3}, {P0, P3, P2, P1}},
                             // 1243 (60) beats 1234 (84.7) and 1423 (64.7).
                             PathCase{"SecondBranchTakes1243", {P0, P1, P3, P2}, {P0, P1, P2, P3}},
                             // 1243 (64.7) beats 1234 (84.7); 1423 (60) is shorter still.
                             PathCase{"SecondBranchTakes1423", {P0, P2, P3, P1}, {P0, P1, P2, P3}},
                             // t2 and t3 mirror each other across the line t0 t1, so 1234 and
                             // 1243 are equal to the last bit (62.04) and 1423 is longer (100.1):
                             // the tie takes (t0, t1, t3, t2).
                             PathCase{
                                 "TieBetween1234And1243Takes1243",
                                 {Point2D{0, 0}, Point2D{10, 0}, Point2D{30, 1}, Point2D{30, -1}},
                                 {Point2D{0, 0}, Point2D{10, 0}, Point2D{30, -1}, Point2D{30, 1}}}),
                         PrintedName());

// Synthetic photographs: the shapes as fractions of the photo's size.
struct Shape {
    const char* name;
    std::function<std::vector<Point2D>(double w, double h)> corners;  // clockwise from top-left
};

void PrintTo(const Shape& s, std::ostream* out) {
    *out << s.name;
}

std::vector<Point2D> scaled(std::vector<Point2D> fractions, double w, double h) {
    for (Point2D& p : fractions)
        p = {p.x * w, p.y * h};
    return fractions;
}

// Hand-held pages are never exactly upright or square to the camera.
const Shape SHAPES[] = {
    {"Upright",
     [](double w, double h) {
         return turnedRectangle({w / 2, h / 2}, 0.6 * w, 0.65 * h, 1);
     }},
    {"Turned20",
     [](double w, double h) {
         return turnedRectangle({w / 2, h / 2}, 0.55 * w, 0.6 * h, 20);
     }},
    {"Perspective",
     [](double w, double h) {
         return scaled({{0.35, 0.1}, {0.82, 0.2}, {0.79, 0.92}, {0.12, 0.8}}, w, h);
     }},
    {"TouchingTheRightEdge",
     [](double w, double h) {
         return scaled({{0.22, 0.15}, {0.99, 0.18}, {0.96, 0.86}, {0.18, 0.83}}, w, h);
     }},
};

struct Size {
    int w, h;
};

void PrintTo(const Size& s, std::ostream* out) {
    *out << s.w << 'x' << s.h;
}

const Size SIZES[] = {{88, 66}, {240, 320}};
enum class Caller { Worker, Screen };

std::vector<Point2D> detect(Bitmap photo, Caller caller) {
    ExtractionCarte e;
    asTheWorker(e);
    const ExtractionParams params = screenSettings();
    return e.extrairePoints(photo, caller == Caller::Screen ? &params : nullptr);
}

void PrintTo(Caller c, std::ostream* out) {
    *out << (c == Caller::Worker ? "Worker" : "Screen");
}

class DetectionTest : public testing::TestWithParam<std::tuple<Size, Caller, Shape>> {};

TEST_P(DetectionTest, FindsThePageCornersClockwiseFromTheNearest) {
    const auto [size, caller, shape] = GetParam();
    std::vector<Point2D> truth = shape.corners(size.w, size.h);
    const std::vector<Point2D> found = detect(syntheticPhoto(size.w, size.h, truth), caller);
    ASSERT_GE(found.size(), 8u);

    auto nearest = std::min_element(truth.begin(), truth.end(), [](Point2D a, Point2D b) {
        return std::hypot(a.x, a.y) < std::hypot(b.x, b.y);
    });
    std::rotate(truth.begin(), nearest, truth.end());
    const double tolerance = 0.02 * std::hypot(size.w, size.h);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_LT(std::hypot(found[k].x - truth[k].x, found[k].y - truth[k].y), tolerance)
            << "corner " << k << " found at " << found[k].x << ", " << found[k].y << " instead of "
            << truth[k].x << ", " << truth[k].y;
        // Each corner stands again, exactly, among the candidates.
        EXPECT_NE(std::find(found.begin() + 4, found.end(), found[k]), found.end())
            << "corner " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, DetectionTest,
                         testing::Combine(testing::ValuesIn(SIZES),
                                          testing::Values(Caller::Worker, Caller::Screen),
                                          testing::ValuesIn(SHAPES)),
                         PrintedName());

// The first four points as the true corners (clockwise, the nearest to the
// origin first), each within 2 % of the diagonal.
bool matchesThePage(const std::vector<Point2D>& found, std::vector<Point2D> truth, Size size) {
    if (found.size() < 8) return false;
    auto nearest = std::min_element(truth.begin(), truth.end(), [](Point2D a, Point2D b) {
        return std::hypot(a.x, a.y) < std::hypot(b.x, b.y);
    });
    std::rotate(truth.begin(), nearest, truth.end());
    const double tolerance = 0.02 * std::hypot(size.w, size.h);
    for (std::size_t k = 0; k < 4; ++k) {
        if (!(std::hypot(found[k].x - truth[k].x, found[k].y - truth[k].y) < tolerance)) {
            return false;
        }
    }
    return true;
}

// Fifty photos as users take them (see variedPhoto). The misses left come
// from the score: lines of print, wood grain or other objects that outvote a
// side of the page, and light desks whose edges the stretch and blur leave
// too faint; the thumbnails suffer most. The minimums sit a little below
// today's counts (27 and 29 of 50 on thumbnails, 43 and 44 at 240 wide).
class VariedPhotosTest : public testing::TestWithParam<std::tuple<Size, Caller>> {};

TEST_P(VariedPhotosTest, FindsMostPagesAsUsersPhotographThem) {
    const auto [size, caller] = GetParam();
    constexpr int COUNT = 50;
    const int minimum = size.w < 100 ? 24 : 40;
    int found = 0;
    for (uint32_t seed = 1; seed <= COUNT; ++seed) {
        const VariedPhoto v = variedPhoto(size.w, size.h, seed);
        const Bitmap photo = syntheticPhoto(size.w, size.h, v.corners, v.look);
        if (matchesThePage(detect(photo, caller), v.corners, size)) {
            ++found;
        } else {
            std::cout << "  missed " << seed << ": " << v.description << '\n';
        }
    }
    std::cout << "found " << found << " of " << COUNT << '\n';
    EXPECT_GE(found, minimum);
}

INSTANTIATE_TEST_SUITE_P(Photos, VariedPhotosTest,
                         testing::Combine(testing::ValuesIn(SIZES),
                                          testing::Values(Caller::Worker, Caller::Screen)),
                         PrintedName());

// Photos that the detector once missed, each named after what it shows. A
// page leaning counter-clockwise crossed no lines when only one turning sense
// passed; the sides of a keystoned upright page sit either side of 0° and
// were split between the groups; a white page on a light grey desk, and the
// upright page on the thumbnail, lost their sides when the stretch turned the
// desk white too; on the busy desk the vote floor jumped past every
// candidate, and the page's corners came in the order that the signed area
// refused. The turns the other way keep the symmetry.
struct MissedPhoto {
    const char* name;
    std::function<std::vector<Point2D>(double w, double h)> corners;  // clockwise from top-left
    PhotoLook look;
};

void PrintTo(const MissedPhoto& m, std::ostream* out) {
    *out << m.name;
}

std::function<std::vector<Point2D>(double, double)> turned(double degrees) {
    return [degrees](double w, double h) {
        return turnedRectangle({w / 2, h / 2}, 0.6 * w, 0.65 * h, degrees);
    };
}

PhotoLook lightGreyDesk() {
    PhotoLook look;
    look.paper = 0xF4F2EE;
    look.desk = 0xC9C8C4;
    look.deskTexture = 0.05;
    look.lightFalloff = 0.15;
    return look;
}

// Wood grain running down the photo and a printed page: many strong lines
// in both groups.
PhotoLook busyDesk() {
    PhotoLook look;
    look.pattern = DeskPattern::Wood;
    look.grainTurn = 85;
    look.desk = 0x9A6A40;
    look.deskTexture = 0.4;
    look.blur = 0.5;
    look.text = true;
    look.seed = 5;
    return look;
}

const MissedPhoto MISSED[] = {
    {"TurnedMinus3", turned(-3), {}},
    {"TurnedMinus6", turned(-6), {}},
    {"TurnedMinus12", turned(-12), {}},
    {"Turned3", turned(3), {}},
    {"Turned6", turned(6), {}},
    {"Turned12", turned(12), {}},
    {"ExactlyUpright", turned(0), {}},
    {"UprightWithKeystone",
     [](double w, double h) {
         return scaled({{0.27, 0.15}, {0.73, 0.15}, {0.8, 0.85}, {0.2, 0.85}}, w, h);
     },
     {}},
    {"WhitePageOnLightGreyDesk", turned(2), lightGreyDesk()},
    {"BusyTexturedDesk", turned(2), busyDesk()},
};

// The live scanner's thumbnails on the worker's settings, and the
// corner-adjustment screen's 240-pixel-wide copies on its own.
struct Use {
    Size size;
    Caller caller;
};

void PrintTo(const Use& u, std::ostream* out) {
    PrintTo(u.size, out);
    *out << '_';
    PrintTo(u.caller, out);
}

const Use USES[] = {{{88, 66}, Caller::Worker}, {{240, 320}, Caller::Screen}};

class MissedPhotoTest : public testing::TestWithParam<std::tuple<Use, MissedPhoto>> {};

TEST_P(MissedPhotoTest, FindsThePageWhicheverWayItLeans) {
    const auto [use, photo] = GetParam();
    const std::vector<Point2D> truth = photo.corners(use.size.w, use.size.h);
    const std::vector<Point2D> found =
        detect(syntheticPhoto(use.size.w, use.size.h, truth, photo.look), use.caller);
    EXPECT_TRUE(matchesThePage(found, truth, use.size)) << found.size() << " points";
}

INSTANTIATE_TEST_SUITE_P(Photos, MissedPhotoTest,
                         testing::Combine(testing::ValuesIn(USES), testing::ValuesIn(MISSED)),
                         PrintedName());

// A binary PPM (P6, levels up to 255) as an opaque bitmap.
Bitmap readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, top = 0;
    in >> magic >> w >> h >> top;
    in.get();
    if (!in || magic != "P6" || top != 255) throw std::runtime_error("not a P6 file: " + path);
    Bitmap b(w, h, false);
    for (uint32_t& p : b.pixels) {
        unsigned char rgb[3];
        in.read(reinterpret_cast<char*>(rgb), 3);
        p = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    if (!in) throw std::runtime_error("short file: " + path);
    return b;
}

TEST(ExtractionCarteTest, SamplePhotosThumbnailGivesThePageNotALineAcrossItsPrint) {
    // The bundled sample photo as the live scanner draws it: scaled smoothly
    // to 320 × 240, then drawn at 88/320 without smoothing, which leaves the
    // print as diagonal strokes that line up across the page.
    const Bitmap photo = readPpm(ORLAVINE_TEST_DATA "/sample_page_88x66.ppm");
    ASSERT_EQ(photo.width, 88);
    ASSERT_EQ(photo.height, 66);
    const std::vector<Point2D> found = detect(photo, Caller::Worker);
    ASSERT_GE(found.size(), 4u);
    const double scale = 88.0 / SamplePage::WIDTH;
    for (const Point2D& corner : SamplePage::PAGE) {
        const Point2D expected{corner.x * scale, corner.y * scale};
        double nearest = 1e9;
        for (std::size_t k = 0; k < 4; ++k)
            nearest =
                std::min(nearest, std::hypot(found[k].x - expected.x, found[k].y - expected.y));
        EXPECT_LT(nearest, 2) << "corner " << expected.x << ", " << expected.y;
    }
}

class NoPageTest : public testing::TestWithParam<std::tuple<Size, Caller>> {};

TEST_P(NoPageTest, DeskAloneGivesNothing) {
    const auto [size, caller] = GetParam();
    EXPECT_TRUE(detect(syntheticPhoto(size.w, size.h, {}), caller).empty());
}

INSTANTIATE_TEST_SUITE_P(Photos, NoPageTest,
                         testing::Combine(testing::ValuesIn(SIZES),
                                          testing::Values(Caller::Worker, Caller::Screen)),
                         PrintedName());

TEST(ExtractionCarteTest, CandidatesOutsideThePhotoAreKept) {
    // Beside the side that touches the right edge, lines of the one group
    // cross lines of the other beyond the photo; the corners must be inside,
    // the candidates need not.
    const Size size{240, 320};
    const std::vector<Point2D> truth = SHAPES[3].corners(size.w, size.h);
    const std::vector<Point2D> found =
        detect(syntheticPhoto(size.w, size.h, truth), Caller::Worker);
    ASSERT_TRUE(matchesThePage(found, truth, size));
    const auto outside = std::count_if(found.begin() + 4, found.end(), [&](Point2D p) {
        return !(p.x >= 0 && p.x < size.w && p.y >= 0 && p.y < size.h);
    });
    EXPECT_GT(outside, 0);
}

TEST(ExtractionCarteTest, AnyVoteThresholdBelowWhiteGivesTheSameCorners) {
    const Bitmap photo = syntheticPhoto(88, 66, SHAPES[1].corners(88, 66));
    const std::vector<Point2D> reference = detect(photo, Caller::Worker);
    ASSERT_FALSE(reference.empty());
    for (double seuil : {0.0, 24.3, 254.9}) {
        ExtractionCarte e;
        asTheWorker(e);
        e.seuilBasOuf = seuil;
        Bitmap copy = photo;
        EXPECT_EQ(e.extrairePoints(copy), reference) << seuil;
    }
    // −1 wraps to 2^32 − 1: no pixel votes.
    ExtractionCarte e;
    asTheWorker(e);
    e.seuilBasOuf = -1;
    Bitmap copy = photo;
    EXPECT_TRUE(e.extrairePoints(copy).empty());
}

TEST(ExtractionCarteTest, GivenAnglesReplaceTheStepList) {
    // Exactly upright, found with the worker's 0.6° list. The angles 0 and
    // 90 alone give one line per side (four corners, four candidates); 45 and
    // 135 alone see no side at all.
    const std::vector<Point2D> truth = turnedRectangle({44, 33}, 50, 40, 0);
    const Bitmap photo = syntheticPhoto(88, 66, truth);
    EXPECT_GT(detect(photo, Caller::Worker).size(), 8u);
    ExtractionCarte e;
    asTheWorker(e);
    ExtractionParams p;
    p.values = {{"angles", {0, 90}}};
    Bitmap copy = photo;
    const std::vector<Point2D> found = e.extrairePoints(copy, &p);
    ASSERT_EQ(found.size(), 8u);
    expectPoints({found.begin(), found.begin() + 4}, truth, 2);
    p.values = {{"angles", {45, 135}}};
    copy = photo;
    EXPECT_TRUE(e.extrairePoints(copy, &p).empty());
    // An empty list counts as given: no angle, no line.
    p.values = {{"angles", nlohmann::json::array()}};
    copy = photo;
    EXPECT_TRUE(e.extrairePoints(copy, &p).empty());
}

TEST(ExtractionCarteTest, ReportsProgressAndTicksInOrderAndLeavesTheBitmapGrey) {
    struct Run {
        std::vector<double> progress;
        std::string log;
    };
    auto run = [](Bitmap photo, bool withSettings) {
        // A fresh thread starts a fresh log state, bound to its own file.
        TempDir dir;
        DeploymentSettings s = Deployment::current();
        const DeploymentSettings saved = s;
        s.trace_file = (dir / "trace.log").string();
        Deployment::set(s);
        Run r;
        std::thread([&] {
            ExtractionCarte e;
            asTheWorker(e);
            ExtractionParams p = withSettings ? screenSettings() : ExtractionParams{};
            p.progress = [&](double v) { r.progress.push_back(v); };
            e.extrairePoints(photo, &p);
            for (uint32_t px : photo.pixels)
                ASSERT_EQ(px & 0x00FFFF00u, 0u);
        }).join();
        Deployment::set(saved);
        r.log = readText(dir / "trace.log");
        return r;
    };
    const std::vector<double> expected{10, 15, 20, 30, 50, 90, 95};
    const Run found = run(syntheticPhoto(88, 66, SHAPES[0].corners(88, 66)), false);
    EXPECT_EQ(found.progress, expected);
    EXPECT_EQ(run(syntheticPhoto(240, 320, {}), true).progress, expected);

    std::size_t at = 0;
    for (const char* tick :
         {"Extraction", "bornes", "Filtre noir / blanc", "Filtre median", "Filtre Canny",
          "Début ouf", "remplit angles", "Vars initées", "Comptage des blancs",
          "Récup des meilleurs", "Filtrage", "Sortage", "Fin", "ouf\\t", "Filter best squares"}) {
        const std::size_t next = found.log.find(std::string("\"T\\t") + tick, at);
        ASSERT_NE(next, std::string::npos) << tick << " missing after position " << at;
        at = next + 1;
    }
}

}  // namespace
