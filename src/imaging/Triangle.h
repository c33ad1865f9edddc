#pragma once

#include "imaging/Edge.h"
#include "platform/Bitmap.h"

// A triangle of the triangulation, its vertices in the order it was made.
struct Triangle {
    VertexRef p1;
    VertexRef p2;
    VertexRef p3;
    // Left empty by the triangulation.
    BitmapRect bounds{};

    Triangle(VertexRef a, VertexRef b, VertexRef c)
        : p1(std::move(a)), p2(std::move(b)), p3(std::move(c)) {}

    // The value at (x, y) of the plane through the three vertices' levels of
    // one colour channel (&Point3D::r, &Point3D::g or &Point3D::b); not a
    // number when the vertices are collinear.
    double planeAt(double Point3D::*channel, double x, double y) const;
};
