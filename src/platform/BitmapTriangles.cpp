#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/BitmapChannels.h"
#include "platform/BitmapLanes.h"
#include "platform/BitmapSampling.h"
#include "platform/Parallel.h"

namespace {

// Vertices are snapped to 1/256 pixel so that coverage is decided in exact
// integers: an edge shared by two triangles gives exactly opposite edge
// values in both, and the top-left rule hands each pixel on it to one side.
constexpr int SUBPIXEL_BITS = 8;
constexpr int64_t ONE = int64_t(1) << SUBPIXEL_BITS;
// Beyond this the edge products could overflow 64 bits.
constexpr double COORD_LIMIT = double(1 << 21);

struct Snapped {
    int64_t x, y;
};

// Edge a→b of a triangle with positive area: value E(P) = dx·(Py − ay) − dy·(Px − ax)
// in 1/65536 pixel², positive inside.
struct EdgeEq {
    int64_t ax, ay, dx, dy;
    int64_t bias;  // 0 on a top or left edge (E = 0 counts as inside), else 1

    EdgeEq(Snapped a, Snapped b) : ax(a.x), ay(a.y), dx(b.x - a.x), dy(b.y - a.y) {
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        bias = topLeft ? 0 : 1;
    }
    int64_t at(int64_t px, int64_t py) const { return dx * (py - ay) - dy * (px - ax); }
};

int64_t floorDiv(int64_t n, int64_t d) {
    int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
    return q;
}

int64_t ceilDiv(int64_t n, int64_t d) {
    return -floorDiv(-n, d);
}

// A triangle ready to rasterise: snapped vertices in positive order, the
// real-valued barycentric planes, and its row range in the target.
struct Raster {
    Snapped v[3];
    int order[3];  // original vertex index of each snapped vertex
    // λk(x, y) = lx[k]·x + ly[k]·y + l0[k], x and y in pixels.
    double lx[3], ly[3], l0[3];
    int firstRow = 0, endRow = 0, firstCol = 0, endCol = 0;
    bool empty = true;
};

Raster setUp(const Point2D (&p)[3], int width, int height) {
    Raster r;
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y) || std::abs(p[k].x) > COORD_LIMIT ||
            std::abs(p[k].y) > COORD_LIMIT) {
            return r;
        }
        r.v[k] = {std::llround(p[k].x * ONE), std::llround(p[k].y * ONE)};
        r.order[k] = k;
    }
    int64_t area = EdgeEq(r.v[0], r.v[1]).at(r.v[2].x, r.v[2].y);
    if (area == 0) return r;
    if (area < 0) {
        std::swap(r.v[1], r.v[2]);
        std::swap(r.order[1], r.order[2]);
        area = -area;
    }
    // λ of vertex k is the edge opposite it, over the doubled area.
    const double scale = double(ONE) * double(ONE) / double(area);
    for (int k = 0; k < 3; ++k) {
        const Snapped a = r.v[(k + 1) % 3];
        const Snapped b = r.v[(k + 2) % 3];
        const double ax = double(a.x) / ONE, ay = double(a.y) / ONE;
        const double dx = double(b.x - a.x) / ONE, dy = double(b.y - a.y) / ONE;
        r.lx[k] = -dy * scale;
        r.ly[k] = dx * scale;
        r.l0[k] = (-dx * ay + dy * ax) * scale;
    }
    const int64_t minX = std::min({r.v[0].x, r.v[1].x, r.v[2].x});
    const int64_t maxX = std::max({r.v[0].x, r.v[1].x, r.v[2].x});
    const int64_t minY = std::min({r.v[0].y, r.v[1].y, r.v[2].y});
    const int64_t maxY = std::max({r.v[0].y, r.v[1].y, r.v[2].y});
    // Pixel X has its centre at X·ONE + ONE/2.
    r.firstCol = int(std::max<int64_t>(0, floorDiv(minX - ONE / 2, ONE)));
    r.endCol = int(std::min<int64_t>(width, floorDiv(maxX - ONE / 2, ONE) + 1));
    r.firstRow = int(std::max<int64_t>(0, floorDiv(minY - ONE / 2, ONE)));
    r.endRow = int(std::min<int64_t>(height, floorDiv(maxY - ONE / 2, ONE) + 1));
    r.empty = r.firstCol >= r.endCol || r.firstRow >= r.endRow;
    return r;
}

// The columns [first, end) of row y whose centres the triangle covers.
bool span(const Raster& r, int y, int& first, int& end) {
    const int64_t py = int64_t(y) * ONE + ONE / 2;
    int64_t lo = r.firstCol, hi = r.endCol - 1;
    for (int k = 0; k < 3; ++k) {
        const EdgeEq e(r.v[k], r.v[(k + 1) % 3]);
        // E(X) = e0 + step·X must reach the edge's bias.
        const int64_t e0 = e.at(ONE / 2, py);
        const int64_t step = -e.dy * ONE;
        if (step > 0) {
            lo = std::max(lo, ceilDiv(e.bias - e0, step));
        } else if (step < 0) {
            hi = std::min(hi, floorDiv(e0 - e.bias, -step));
        } else if (e0 < e.bias) {
            return false;
        }
    }
    if (lo > hi) return false;
    first = int(lo);
    end = int(hi + 1);
    return true;
}

template <typename PaintRow>
void rasterise(const Raster& r, std::size_t rowWork, PaintRow paint) {
    if (r.empty) return;
    Parallel::forRows(r.endRow - r.firstRow, rowWork, [&](int bandFirst, int bandEnd) {
        for (int y = r.firstRow + bandFirst; y < r.firstRow + bandEnd; ++y) {
            int first = 0, end = 0;
            if (span(r, y, first, end)) paint(y, first, end);
        }
    });
}

struct TextureJob {
    const Bitmap& texture;
    Bitmap& canvas;
    double plane[3][3];  // Σλ·t·u, Σλ·t·v and Σλ·t as a·x + b·y + c over the canvas
    bool smoothing;
    bool lanes;  // the texture is opaque, so four pixels can be blended at once
};

// Columns [first, end) of canvas row y, four pixels at a time. Texture
// points are clamped to one pixel past the texture's edges (which changes
// no sample, edges being extended) and become fixed-point positions of
// 1/256 pixel; where all four lie away from the edges they are blended
// together, elsewhere pixel by pixel, to the same levels. The positions of
// a stretch of the row are found first and sampled after, so that the
// divisions of one stretch overlap and the loads of the next wait on none.
ORLAVINE_HOT_LOOP void paintTexturedSpan(const TextureJob& j, int y, int first, int end) {
    constexpr int STRETCH = 64;
    const PixelSource tex(j.texture);
    const double tw = tex.width, th = tex.height;
    const Doubles4 centres = {0.5, 1.5, 2.5, 3.5};
    const double cy = y + 0.5;
    const double rowU = j.plane[0][1] * cy + j.plane[0][2];
    const double rowV = j.plane[1][1] * cy + j.plane[1][2];
    const double rowW = j.plane[2][1] * cy + j.plane[2][2];
    uint32_t* row = j.canvas.pixels.data() + std::size_t(y) * j.canvas.width;
    const bool smoothing = j.smoothing, lanes = j.lanes, transparent = j.canvas.transparent;
    Ints4 x8[STRETCH / 4], y8[STRETCH / 4], use[STRETCH / 4];
    for (int start = first; start < end; start += STRETCH) {
        const int stop = std::min(end, start + STRETCH);
        for (int x = start, g = 0; x < stop; x += 4, ++g) {
            const Doubles4 cx = double(x) + centres;
            const Doubles4 weight = j.plane[2][0] * cx + rowW;
            const Doubles4 u = (j.plane[0][0] * cx + rowU) / weight * tw;
            const Doubles4 v = (j.plane[1][0] * cx + rowV) / weight * th;
            // A zero weight, or a point that is not finite, leaves the pixel alone.
            const Longs4 valid = (weight != 0) & (u - u == 0) & (v - v == 0);
            Doubles4 px = u - 0.5, py = v - 0.5;
            px = px > -1.0 ? px : -1.0;
            px = px < tw - 1 ? px : tw - 1;
            py = py > -1.0 ? py : -1.0;
            py = py < th - 1 ? py : th - 1;
            x8[g] = fixedLanes(px);
            y8[g] = fixedLanes(py);
            use[g] = __builtin_convertvector(valid, Ints4);
        }
        for (int x = start, g = 0; x < stop; x += 4, ++g) {
            paintFour(row + x, std::min(4, end - x), x8[g], y8[g], use[g], tex, smoothing, lanes,
                      transparent);
        }
    }
}

}  // namespace

void Bitmap::drawTriangles(const Bitmap& texture, const std::vector<double>& vertices,
                           const std::vector<int>& indices, const std::vector<double>& uvt,
                           bool smoothing) {
    const std::size_t vertexCount = std::min(vertices.size() / 2, uvt.size() / 3);
    // Fixed-point texture positions need a texture that an int's range covers 256 times over.
    if (texture.width > (1 << 22) || texture.height > (1 << 22)) return;
    const bool lanes = !texture.transparent && texture.pixels.size() < (std::size_t(1) << 30);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        Point2D p[3];
        double tu[3], tv[3], tt[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int i = indices[t + k];
            if (i < 0 || std::size_t(i) >= vertexCount) {
                valid = false;
                break;
            }
            p[k] = {vertices[2 * std::size_t(i)], vertices[2 * std::size_t(i) + 1]};
            tu[k] = uvt[3 * std::size_t(i)];
            tv[k] = uvt[3 * std::size_t(i) + 1];
            tt[k] = uvt[3 * std::size_t(i) + 2];
        }
        if (!valid) continue;
        const Raster r = setUp(p, width, height);
        if (r.empty) continue;
        // Planes of Σλ·t·u, Σλ·t·v and Σλ·t over the target.
        double plane[3][3] = {};
        for (int k = 0; k < 3; ++k) {
            const int o = r.order[k];
            const double coeff[3] = {r.lx[k], r.ly[k], r.l0[k]};
            for (int c = 0; c < 3; ++c) {
                plane[0][c] += coeff[c] * tt[o] * tu[o];
                plane[1][c] += coeff[c] * tt[o] * tv[o];
                plane[2][c] += coeff[c] * tt[o];
            }
        }
        TextureJob job{texture, *this, {}, smoothing, lanes};
        std::copy(&plane[0][0], &plane[0][0] + 9, &job.plane[0][0]);
        rasterise(r, std::size_t(r.endCol - r.firstCol),
                  [&](int y, int first, int end) { paintTexturedSpan(job, y, first, end); });
    }
}

void Bitmap::fillTrianglePlane(Point2D pa, Point2D pb, Point2D pc, const std::array<double, 4>& ca,
                               const std::array<double, 4>& cb, const std::array<double, 4>& cc) {
    const Point2D p[3] = {pa, pb, pc};
    const Raster r = setUp(p, width, height);
    if (r.empty) return;
    const std::array<double, 4>* colours[3] = {&ca, &cb, &cc};
    // Plane of each channel (red, green, blue, alpha) in levels.
    double plane[4][3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::array<double, 4>& col = *colours[r.order[k]];
        const double coeff[3] = {r.lx[k], r.ly[k], r.l0[k]};
        for (int ch = 0; ch < 4; ++ch) {
            for (int c = 0; c < 3; ++c)
                plane[ch][c] += coeff[c] * col[ch];
        }
    }
    auto level = [&](int ch, double cx, double cy) {
        const double v = plane[ch][0] * cx + plane[ch][1] * cy + plane[ch][2];
        return toLevel(std::clamp(v, 0.0, 1.0) * 255.0);
    };
    rasterise(r, std::size_t(r.endCol - r.firstCol), [&](int y, int first, int end) {
        const double cy = y + 0.5;
        uint32_t* row = pixels.data() + std::size_t(y) * width;
        for (int x = first; x < end; ++x) {
            const double cx = x + 0.5;
            const uint32_t a = transparent ? level(3, cx, cy) : 0xFF;
            row[x] = packArgb(a, level(0, cx, cy), level(1, cx, cy), level(2, cx, cy));
        }
    });
}
