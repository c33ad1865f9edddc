/*
 * Checks the triangulation of a list of shared vertices: which triangles come out, in what corner
 * order, and what happens to the caller's list and ids. During a call three enclosing vertices are
 * appended to that list; they are gone after a normal return but stay after a failure. Small
 * hand-made inputs fix the exact results, including those that depend on insertion order. A random
 * set is checked against the defining property, that no point lies inside a triangle's
 * circumcircle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Delaunay.h"
#include "support/TestSupport.h"

namespace {

using XY = std::pair<double, double>;
using Corners = std::vector<XY>;

// Each point gets its own object, so equal coordinates still make distinct vertices.
std::vector<VertexRef> vertices(const Corners& points) {
    std::vector<VertexRef> list;
    for (const auto& [x, y] : points)
        list.push_back(std::make_shared<Point3D>(x, y));
    return list;
}

XY at(const VertexRef& p) {
    return {p->X, p->Y};
}

Corners corners(const Triangle& t) {
    return {at(t.p1), at(t.p2), at(t.p3)};
}

// Exact comparison of doubles works here because the coordinates are passed through without
// arithmetic.
bool hasVertex(const Triangle& t, XY p) {
    return at(t.p1) == p || at(t.p2) == p || at(t.p3) == p;
}

TEST(DelaunayTest, FewerThanThreeVerticesGiveNothingAndTouchNothing) {
    for (int n = 0; n < 3; ++n) {
        std::vector<VertexRef> list = vertices(Corners(n, XY{1, 2}));
        // An id of 7 matches no index in these short lists, so any renumbering would show.
        for (auto& v : list)
            v->id = 7;
        EXPECT_TRUE(Delaunay::Triangulate(list).empty()) << n;
        ASSERT_EQ(list.size(), std::size_t(n));
        for (auto& v : list)
            EXPECT_EQ(v->id, 7);
    }
}

TEST(DelaunayTest, RightTriangleKeepsTheOrderOfItsMaking) {
    std::vector<VertexRef> list = vertices({{0, 0}, {10, 0}, {0, 10}});
    // Copies the pointers, not the points, so the checks below can tell the caller's own objects
    // from equal ones.
    const std::vector<VertexRef> caller = list;
    const std::vector<Triangle> result = Delaunay::Triangulate(list);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(corners(result[0]), (Corners{{10, 0}, {0, 0}, {0, 10}}));
    // The triangle points at the caller's objects, not at copies.
    EXPECT_EQ(result[0].p1, caller[1]);
    EXPECT_EQ(result[0].p2, caller[0]);
    EXPECT_EQ(result[0].p3, caller[2]);
    EXPECT_EQ(result[0].bounds.width, 0);
}

// The diagonal is named by its two ends, one of which is the corner inserted last.
struct SquareCase {
    const char* name;
    Corners order;
    XY diagonalFrom;
    XY diagonalTo;
};

void PrintTo(const SquareCase& c, std::ostream* out) {
    *out << c.name;
}

class DelaunaySquareTest : public testing::TestWithParam<SquareCase> {};

// The fourth corner lies on the circle of the first three, which counts as
// inside, so the insertion order decides the diagonal.
TEST_P(DelaunaySquareTest, FourthCornerOnTheCircleTakesTheDiagonal) {
    std::vector<VertexRef> list = vertices(GetParam().order);
    const std::vector<Triangle> result = Delaunay::Triangulate(list);
    ASSERT_EQ(result.size(), 2u);
    // Two triangles that both hold the two ends must share that edge. In the first case (0, 10)
    // falls on the circle of the first three corners, their triangle is replaced, and the new edge
    // runs from (0, 10) to the opposite corner (10, 0).
    for (const Triangle& t : result) {
        EXPECT_TRUE(hasVertex(t, GetParam().diagonalFrom));
        EXPECT_TRUE(hasVertex(t, GetParam().diagonalTo));
    }
}

INSTANTIATE_TEST_SUITE_P(
    InsertionOrders, DelaunaySquareTest,
    testing::Values(
        SquareCase{"AroundTheSquare", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {10, 0}, {0, 10}},
        SquareCase{"AcrossTheSquare", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, {0, 0}, {10, 10}}),
    PrintedName());

class DelaunayCollinearTest : public testing::TestWithParam<Corners> {};

TEST_P(DelaunayCollinearTest, GivesNoTriangle) {
    std::vector<VertexRef> list = vertices(GetParam());
    EXPECT_TRUE(Delaunay::Triangulate(list).empty());
    // The enclosing vertices are removed even when no triangle is left.
    EXPECT_EQ(list.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Lines, DelaunayCollinearTest,
                         testing::Values(Corners{{0, 5}, {4, 5}, {9, 5}},
                                         Corners{{3, 0}, {3, 4}, {3, 9}},
                                         Corners{{0, 0}, {2, 3}, {4, 6}}));

// Every triangle of the fourth vertex also touches an enclosing vertex.
TEST(DelaunayTest, ResultNeedNotCoverTheHull) {
    // The points (15, 8), (17, 7) and (6, 15) are not on one line, yet no triangle joins them, so
    // callers cannot count on each vertex being used.
    std::vector<VertexRef> list = vertices({{19, 0}, {15, 8}, {17, 7}, {6, 15}});
    const std::vector<Triangle> result = Delaunay::Triangulate(list);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_THAT(corners(result[0]), testing::UnorderedElementsAre(XY{19, 0}, XY{15, 8}, XY{17, 7}));
}

TEST(DelaunayTest, IdsAfterTheCallAndTheCallersListRestored) {
    std::vector<VertexRef> list = vertices({{0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 4}});
    // The first vertex keeps the id it came with, while the others receive their index in the
    // list.
    list[0]->id = 3;
    const std::vector<VertexRef> caller = list;
    Delaunay::Triangulate(list);
    ASSERT_EQ(list, caller);
    EXPECT_EQ(list[0]->id, 3);
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_EQ(list[i]->id, int(i));
}

// Repeated points spoil the cavities until the triangles pile up to the limit
// of four per vertex.
TEST(DelaunayTest, LimitFailsAndLeavesTheEnclosingVertices) {
    // Seven vertices set the limit at 28 triangles; three of the points occur twice.
    std::vector<VertexRef> list =
        vertices({{1, 4}, {4, 0}, {4, 0}, {3, 2}, {1, 4}, {3, 2}, {3, 4}});
    try {
        Delaunay::Triangulate(list);
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Exceeded maximum edges");
    }
    // The exception skips the clean-up, so the list holds 7 + 3 entries. A caller that catches it
    // and reuses the list has to drop the last three. Their ids are one above their indices.
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[7]->id, 8);
    EXPECT_EQ(list[8]->id, 9);
    EXPECT_EQ(list[9]->id, 10);
}

// Orientation-free in-circle test in long double: positive when d lies
// strictly inside the circle through a, b and c.
long double inCircle(XY a, XY b, XY c, XY d) {
    // Moving d to the origin shortens the determinant. For (0, 0), (2, 0), (0, 2) and d = (1, 1)
    // it is 8; with d = (2, 2), on the circle, it is 0.
    const long double adx = a.first - d.first, ady = a.second - d.second;
    const long double bdx = b.first - d.first, bdy = b.second - d.second;
    const long double cdx = c.first - d.first, cdy = c.second - d.second;
    const long double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                            (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                            (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    const long double orient =
        (b.first - a.first) * (c.second - a.second) - (c.first - a.first) * (b.second - a.second);
    // The determinant changes sign when the corners run the other way round, and so does the
    // orientation, so the result does not depend on corner order.
    return orient > 0 ? det : -det;
}

TEST(DelaunayTest, RandomPointsGiveOnlyTrianglesWithEmptyCircumcircles) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> coord(0, 1000);
    Corners points(200);
    for (auto& p : points)
        p = {coord(rng), coord(rng)};
    std::vector<VertexRef> list = vertices(points);

    const std::vector<Triangle> result = Delaunay::Triangulate(list);
    // Also keeps the loop below from passing on an empty result.
    ASSERT_GT(result.size(), points.size());
    // With the three enclosing vertices as its hull, a triangulation of n + 3 points has 2(n + 3)
    // − 5 = 2n + 1 triangles, 401 here.
    EXPECT_LE(result.size(), 2 * points.size() + 1);
    for (const Triangle& t : result) {
        const Corners c = corners(t);
        for (const XY& p : points) {
            // A triangle's own corners lie on its circle, where rounding could tip the sign.
            if (p == c[0] || p == c[1] || p == c[2]) continue;
            EXPECT_LE(inCircle(c[0], c[1], c[2], p), 1e-6L)
                << "(" << p.first << ", " << p.second << ") inside a circumcircle";
        }
    }
}

}  // namespace
