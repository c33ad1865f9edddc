#include <algorithm>
#include <cmath>

#include "imaging/BmdTools.h"
#include "imaging/ExtractionCarte.h"
#include "imaging/Homography.h"

namespace {

// Taller pages than this are refused rather than drawn.
constexpr double MAX_HEIGHT = 5000;

double distance(Point2D a, Point2D b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

std::optional<Bitmap> ExtractionCarte::frontaliser(const Bitmap& donnees,
                                                   const std::vector<Point2D>& points) {
    if (points.size() < 4) return std::nullopt;
    const Point2D p0 = points[0], p1 = points[1], p2 = points[2], p3 = points[3];

    // The output is as wide as the photo's larger side; its height follows the
    // ratio of the quadrilateral's mean side lengths.
    const int W = std::max(donnees.width, donnees.height);
    const double A = (distance(p0, p1) + distance(p2, p3)) * 0.5;
    const double B = (distance(p0, p3) + distance(p2, p1)) * 0.5;
    const double H = (W / A) * B;
    // Also refuses a height that is not a number or below one pixel, for
    // which no bitmap can be made.
    if (!(H >= 1 && H <= MAX_HEIGHT)) return std::nullopt;
    const int rows = int(H);

    Homography shape;
    shape.setTransform(donnees, p0, p1, p2, p3, W, rows);
    Bitmap canvas(W, rows, false, 0xFF000000u);
    shape.draw(canvas);

    // Stretching to the real height is the identity when it is whole.
    if (H == rows) return canvas;
    return BmdTools::rescaleXY(canvas, W, H);
}
