/*
 * Interpolates one colour channel over a triangle's plane from its three vertex levels.
 */
#include "imaging/Triangle.h"

#include <limits>

double Triangle::planeAt(double Point3D::*channel, double x, double y) const {
    const Point3D& a = *p1;
    const Point3D& b = *p2;
    const Point3D& c = *p3;
    const double area = (b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y);
    if (area == 0) return std::numeric_limits<double>::quiet_NaN();
    // Barycentric weights of (x, y).
    const double wb = ((x - a.X) * (c.Y - a.Y) - (c.X - a.X) * (y - a.Y)) / area;
    const double wc = ((b.X - a.X) * (y - a.Y) - (x - a.X) * (b.Y - a.Y)) / area;
    // For (0,0), (10,0), (0,10) and point (2,3), wa, wb, wc are 0.5, 0.2, 0.3; outside the
    // triangle a weight turns negative and the value extrapolates.
    const double wa = 1 - wb - wc;
    return wa * a.*channel + wb * b.*channel + wc * c.*channel;
}
