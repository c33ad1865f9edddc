#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "FuzzInput.h"
#include "RandomPage.h"
#include "imaging/ExtractionCarte.h"

// extrairePoints on small bitmaps with random settings: a setting of the
// wrong kind is refused with std::invalid_argument; otherwise the result is
// empty or four corners inside the bitmap followed by the candidates, which
// hold each corner again, and every point is finite.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ExtractionParams params;
    params.values = randomSettings(in);
    Bitmap bitmap = randomPage(in);
    const int w = bitmap.width, h = bitmap.height;

    std::vector<Point2D> points;
    try {
        points = ExtractionCarte().extrairePoints(bitmap, &params);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (points.empty()) return 0;
    fuzzCheck(points.size() >= 8,
              "corners without their candidates: " + std::to_string(points.size()) + " points");
    for (const Point2D& p : points)
        fuzzCheck(std::isfinite(p.x) && std::isfinite(p.y), "a point is not finite");
    for (int i = 0; i < 4; ++i) {
        const Point2D c = points[i];
        fuzzCheck(c.x >= 0 && c.x < w && c.y >= 0 && c.y < h,
                  "corner " + std::to_string(i) + " (" + std::to_string(c.x) + ", " +
                      std::to_string(c.y) + ") lies outside the bitmap");
        fuzzCheck(std::any_of(points.begin() + 4, points.end(),
                              [c](Point2D p) { return p.x == c.x && p.y == c.y; }),
                  "corner " + std::to_string(i) + " is not among the candidates");
    }
    return 0;
}
