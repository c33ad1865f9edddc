#include <cmath>

#include "platform/Bitmap.h"
#include "platform/BitmapLanes.h"
#include "platform/BitmapSampling.h"
#include "platform/Parallel.h"

namespace {

bool isWholeTranslation(const AffineMatrix& m) {
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == std::floor(m.tx) &&
           m.ty == std::floor(m.ty) && std::abs(m.tx) < 1e9 && std::abs(m.ty) < 1e9;
}

// The inverse of a drawing matrix: canvas point to source point.
struct Inverse {
    double a, b, c, d, tx, ty;
};

struct DrawJob {
    const Bitmap& source;
    Bitmap& canvas;
    Inverse inv;
    bool smoothing;
};

// Rows of the canvas, four pixels at a time. The mapped-back centres step
// along the row in doubles, and become fixed-point positions of 1/256
// pixel (cut toward minus infinity) for sampling. Where four neighbouring
// canvas pixels all read an opaque source away from its edges they are
// blended together in 16-bit lanes; elsewhere pixel by pixel, to the same
// levels.
ORLAVINE_HOT_LOOP void drawRows(const DrawJob& j, bool lanes, int first, int end) {
    const PixelSource src(j.source);
    const int w = j.canvas.width;
    uint32_t* canvas = j.canvas.pixels.data();
    const bool smoothing = j.smoothing, transparent = j.canvas.transparent;
    const double sw = src.width, sh = src.height;
    const Doubles4 centres = {0.5, 1.5, 2.5, 3.5};
    const double stepX = 4 * j.inv.a, stepY = 4 * j.inv.b;
    for (int y = first; y < end; ++y) {
        const double cy = y + 0.5;
        Doubles4 sx = j.inv.a * centres + (j.inv.c * cy + j.inv.tx);
        Doubles4 sy = j.inv.b * centres + (j.inv.d * cy + j.inv.ty);
        uint32_t* row = canvas + std::size_t(y) * w;
        for (int x = 0; x < w; x += 4, sx += stepX, sy += stepY) {
            const Longs4 inside = (sx >= 0) & (sx < sw) & (sy >= 0) & (sy < sh);
            const Ints4 x8 = fixedLanes(inside ? sx - 0.5 : 0.0);
            const Ints4 y8 = fixedLanes(inside ? sy - 0.5 : 0.0);
            paintFour(row + x, std::min(4, w - x), x8, y8, __builtin_convertvector(inside, Ints4),
                      src, smoothing, lanes, transparent);
        }
    }
}

}  // namespace

void Bitmap::draw(const Bitmap& source, const AffineMatrix& m, bool smoothing) {
    if (isWholeTranslation(m)) {
        // Every centre maps back onto a source centre: a copy, whatever the smoothing.
        const int dx = int(m.tx);
        const int dy = int(m.ty);
        if (!source.transparent) {
            copyPixels(source, {0, 0, source.width, source.height}, dx, dy);
            return;
        }
        const BitmapRect r = clip({dx, dy, source.width, source.height});
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                uint32_t& dst = pixels[std::size_t(y) * width + x];
                dst = sourceOver(dst, source.getPixel32(x - dx, y - dy), transparent);
            }
        }
        return;
    }
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det)) return;
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    const DrawJob job{source,
                      *this,
                      {ia, ib, ic, id, -(ia * m.tx + ic * m.ty), -(ib * m.tx + id * m.ty)},
                      smoothing};
    // Fixed-point positions need a source that an int's range covers 256 times over;
    // blending four pixels at once needs an opaque one.
    if (source.width > (1 << 22) || source.height > (1 << 22)) return;
    const bool lanes =
        smoothing && !source.transparent && source.pixels.size() < (std::size_t(1) << 30);
    Parallel::forRows(height, std::size_t(width),
                      [&](int first, int end) { drawRows(job, lanes, first, end); });
}
