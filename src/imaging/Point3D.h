#pragma once

#include <limits>

#include "platform/Bitmap.h"

// The imaging subsystem's point record: a detected line (X the normal's angle
// in radians, Y the signed distance, Z the votes), a levelling sample with its
// colour, or a triangulation vertex with its id.
struct Point3D {
    int id = 0;
    double X = 0;
    double Y = 0;
    double Z = 0;
    double r = std::numeric_limits<double>::quiet_NaN();
    double g = std::numeric_limits<double>::quiet_NaN();
    double b = std::numeric_limits<double>::quiet_NaN();

    // An id of -1 means "none given", which leaves id at 0.
    explicit Point3D(double x = 0, double y = 0, int id = -1) : X(x), Y(y) {
        if (id != -1) this->id = id;
    }

    Point2D getPoint() const { return {X, Y}; }

    // A copy of everything but the id.
    Point3D clone() const {
        Point3D copy(X, Y);
        copy.Z = Z;
        copy.r = r;
        copy.g = g;
        copy.b = b;
        return copy;
    }
};
