#pragma once

#include <vector>

#include "platform/Bitmap.h"

// A drawable shape whose whole content is two textured triangles with
// perspective weights: drawn at the origin it paints the rectangle
// (0, 0)–(destWidth, destHeight) with a quadrilateral of its texture.
class Homography {
  public:
    // Maps p0, p1, p2, p3 (clockwise on src) to the rectangle's top-left,
    // top-right, bottom-right and bottom-left corners. The shape keeps a
    // reference to src, as a display object keeps its texture: src must
    // outlive every draw.
    void setTransform(const Bitmap& src, Point2D p0, Point2D p1, Point2D p2, Point2D p3,
                      int destWidth = 100, int destHeight = 100);

    // Paints the shape into target at the origin, bilinear, texture edges
    // extended; nothing before the first setTransform.
    void draw(Bitmap& target) const;

    // The triangles 0, 1, 2 and 0, 2, 3.
    const std::vector<int>& indices() const { return indices_; }
    // x, y of the four destination corners.
    const std::vector<double>& vertices() const { return vertices_; }
    // u, v (fractions of the texture) and the perspective weight t per corner.
    const std::vector<double>& uvt() const { return uvt_; }

  private:
    const Bitmap* src_ = nullptr;
    // Fixed lengths; setTransform overwrites them in place.
    std::vector<int> indices_ = {0, 1, 2, 0, 2, 3};
    std::vector<double> vertices_ = std::vector<double>(8, 0.0);
    std::vector<double> uvt_ = std::vector<double>(12, 0.0);
};
