/*
 * Turns four source corners into the texture coordinates and weights of two triangles, which draw
 * later hands to the target together with the stored source pointer.
 */
#include "imaging/Homography.h"

#include <algorithm>
#include <cmath>

namespace {

double distance(Point2D a, Point2D b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Where the diagonals p0–p2 and p1–p3 cross, taken as infinite lines; the
// mean of the corners when they are parallel.
Point2D diagonalCrossing(Point2D p0, Point2D p1, Point2D p2, Point2D p3) {
    // Each diagonal is held as a·x + b·y + e = 0, and the two equations are solved by
    // determinants.
    const double a1 = p2.y - p0.y, b1 = p0.x - p2.x;
    const double a2 = p3.y - p1.y, b2 = p1.x - p3.x;
    const double det = a1 * b2 - a2 * b1;
    if (det == 0) {
        return {(p0.x + p1.x + p2.x + p3.x) / 4, (p0.y + p1.y + p2.y + p3.y) / 4};
    }
    const double e1 = p2.x * p0.y - p0.x * p2.y;
    const double e2 = p3.x * p1.y - p1.x * p3.y;
    return {(b1 * e2 - b2 * e1) / det, (a2 * e1 - a1 * e2) / det};
}

}  // namespace

void Homography::setTransform(const Bitmap& src, Point2D p0, Point2D p1, Point2D p2, Point2D p3,
                              int destWidth, int destHeight) {
    src_ = &src;

    // Weights from the corners' distances to the diagonals' crossing.
    const Point2D c = diagonalCrossing(p0, p1, p2, p3);
    const double d0 = distance(p0, c), d1 = distance(p1, c);
    const double d2 = distance(p2, c), d3 = distance(p3, c);
    // Scaling by r brings both diagonals' weights to one common factor. Each corner takes the
    // distance of its opposite: if the crossing cuts both equal diagonals 1:3 from p0 and p1, r is
    // 1 and the weights run 3, 3, 1, 1, so the rectangle's centre samples the crossing.
    const double r = (d0 + d2) / (d1 + d3);

    const double w = destWidth, h = destHeight;
    // Same corner order as the entries below, since indices_ addresses both arrays.
    const double corners[8] = {0, 0, w, 0, w, h, 0, h};
    std::copy(std::begin(corners), std::end(corners), vertices_.begin());

    const double sw = src.width, sh = src.height;
    const double entries[12] = {p0.x / sw, p0.y / sh, d2 / r,  //
                                p1.x / sw, p1.y / sh, d3,      //
                                p2.x / sw, p2.y / sh, d0 / r,  //
                                p3.x / sw, p3.y / sh, d1};
    std::copy(std::begin(entries), std::end(entries), uvt_.begin());
}

// Source pixels are read here, so changes made to them after setTransform show.
void Homography::draw(Bitmap& target) const {
    if (src_ == nullptr) return;
    target.drawTriangles(*src_, vertices_, indices_, uvt_, true);
}
