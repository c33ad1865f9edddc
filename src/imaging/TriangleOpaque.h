#pragma once

#include <array>
#include <vector>

#include "imaging/Triangle.h"
#include "platform/Bitmap.h"

// The levelling's triangle-fill program: every pixel of a triangle gets, per
// channel, the plane through its three vertex colours, fully opaque.
class TriangleOpaque {
  public:
    // Red, green and blue as level ÷ 255, then 1.
    using Colour = std::array<double, 4>;

    // A sample's colour as the program takes it.
    static Colour colourOf(const Point3D& point);

    // Paints the triangle pa, pb, pc (pixels of target) with its own three
    // colours; whatever alpha they carry, the pixels come out opaque.
    void fill(Bitmap& target, Point2D pa, Point2D pb, Point2D pc, const Colour& ca,
              const Colour& cb, const Colour& cc) const;

    // One drawing of every triangle, in order, with its vertex positions
    // divided by reduction and its vertices' own colours.
    void draw(Bitmap& target, const std::vector<Triangle>& triangles, double reduction) const;
};
