/*
 * Paints a triangulated surface at reduced scale: draw divides each vertex position by the
 * reduction, scales its colour levels to fractions and passes both through fill to the bitmap.
 */
#include "imaging/TriangleOpaque.h"

namespace {

constexpr double INV_255 = 1.0 / 255;

TriangleOpaque::Colour opaque(const TriangleOpaque::Colour& c) {
    return {c[0], c[1], c[2], 1.0};
}

// With reduction 10, (255, 40) becomes (25.5, 4): fractions of a pixel are kept.
Point2D reduced(const Point3D& p, double reduction) {
    return {p.X / reduction, p.Y / reduction};
}

}  // namespace

TriangleOpaque::Colour TriangleOpaque::colourOf(const Point3D& point) {
    // Level 51 gives 0.2; a channel never set stays NaN.
    return {point.r * INV_255, point.g * INV_255, point.b * INV_255, 1.0};
}

void TriangleOpaque::fill(Bitmap& target, Point2D pa, Point2D pb, Point2D pc, const Colour& ca,
                          const Colour& cb, const Colour& cc) const {
    // Whatever alpha the caller gave is replaced by 1.
    target.fillTrianglePlane(pa, pb, pc, opaque(ca), opaque(cb), opaque(cc));
}

void TriangleOpaque::draw(Bitmap& target, const std::vector<Triangle>& triangles,
                          double reduction) const {
    for (const Triangle& t : triangles) {
        fill(target, reduced(*t.p1, reduction), reduced(*t.p2, reduction),
             reduced(*t.p3, reduction), colourOf(*t.p1), colourOf(*t.p2), colourOf(*t.p3));
    }
}
