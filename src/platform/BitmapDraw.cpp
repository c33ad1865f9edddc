#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

// Without rotation or shear a canvas column maps back to one source x and
// a canvas row to one source y. Each is worked out once, with the very
// doubles that drawRows steps through: there the row's term of x (and the
// column's term of y) is a zero, which changes no sum.
struct Axis {
    std::vector<int32_t> fixed;   // the position in 1/256 pixel, for a sample
    std::vector<uint8_t> inside;  // the centre maps back into the source
    std::vector<uint8_t> easy;    // per four columns or per row: blendable
};

// The columns as drawRows finds them along any row, four at a time.
Axis columnsOf(const DrawJob& j, int sourceWidth) {
    const int w = j.canvas.width;
    const std::size_t padded = (std::size_t(w) + 3) / 4 * 4;
    Axis axis{std::vector<int32_t>(padded), std::vector<uint8_t>(padded),
              std::vector<uint8_t>(padded / 4)};
    const Doubles4 centres = {0.5, 1.5, 2.5, 3.5};
    const double cy = 0.5, sw = sourceWidth;
    Doubles4 sx = j.inv.a * centres + (j.inv.c * cy + j.inv.tx);
    for (int x = 0; x < w; x += 4, sx += 4 * j.inv.a) {
        const Longs4 inside = (sx >= 0) & (sx < sw);
        const Ints4 x8 = fixedLanes(inside ? sx - 0.5 : 0.0);
        bool easy = x + 4 <= w;
        for (int k = 0; k < 4; ++k) {
            axis.fixed[std::size_t(x + k)] = x8[k];
            axis.inside[std::size_t(x + k)] = inside[k] != 0;
            const int x0 = x8[k] >> 8;
            easy = easy && inside[k] && x0 >= 0 && x0 < sourceWidth - 1;
        }
        axis.easy[std::size_t(x / 4)] = easy;
    }
    return axis;
}

Axis rowsOf(const DrawJob& j, int sourceHeight) {
    const int h = j.canvas.height;
    Axis axis{std::vector<int32_t>(std::size_t(h)), std::vector<uint8_t>(std::size_t(h)),
              std::vector<uint8_t>(std::size_t(h))};
    const double sh = sourceHeight;
    for (int y = 0; y < h; ++y) {
        const double cy = y + 0.5;
        const double sy = j.inv.d * cy + j.inv.ty;
        const bool inside = sy >= 0 && sy < sh;
        const int32_t y8 = fixedLanes(Doubles4{} + (inside ? sy - 0.5 : 0.0))[0];
        axis.fixed[std::size_t(y)] = y8;
        axis.inside[std::size_t(y)] = inside;
        axis.easy[std::size_t(y)] = inside && (y8 >> 8) >= 0 && (y8 >> 8) < sourceHeight - 1;
    }
    return axis;
}

struct ScaleJob {
    const DrawJob& draw;
    Axis columns, rows;
    bool lanes;
    // Every blendable column samples its own source column, unweighted, so
    // that a source row needs no blending along x.
    bool columnsAligned;
};

// Source row r blended along x at the blendable columns: each is then the
// pixel that a bilinear sample would take from that row. Two such rows are
// kept, which the rows of an enlargement share.
class BlendedRows {
  public:
    BlendedRows(const ScaleJob& j, PixelSource src) : j_(j), src_(src) {
        if (!j.columnsAligned) {
            for (auto& words : words_)
                words.resize(j.columns.fixed.size());
        }
    }

    __attribute__((always_inline)) const uint32_t* row(int r) {
        const uint32_t* source = src_.pixels + std::size_t(r) * src_.width;
        if (j_.columnsAligned) return source;
        for (int slot = 0; slot < 2; ++slot) {
            if (rowOf_[slot] == r) {
                last_ = slot;
                return words_[slot].data();
            }
        }
        const int slot = 1 - last_;
        uint32_t* out = words_[slot].data();
        const int32_t* fixed = j_.columns.fixed.data();
        for (std::size_t g = 0; g < j_.columns.easy.size(); ++g) {
            if (!j_.columns.easy[g]) continue;
            const Ints4 x8 = loadVector<Ints4>(fixed + 4 * g);
            const uint32_t* at[4];
            for (int k = 0; k < 4; ++k)
                at[k] = source + (x8[k] >> 8);
            const Pairs4 pairs = {loadVector<uint64_t>(at[0]), loadVector<uint64_t>(at[1]),
                                  loadVector<uint64_t>(at[2]), loadVector<uint64_t>(at[3])};
            const Pixels8 p8 = Pixels8(pairs);
            auto channels = [](Pixels4 p) { return __builtin_convertvector(Bytes16(p), Words16); };
            const Words16 blended = lerpLanes(channels(__builtin_shufflevector(p8, p8, 0, 2, 4, 6)),
                                              channels(__builtin_shufflevector(p8, p8, 1, 3, 5, 7)),
                                              spreadWeights(x8 & 255));
            storeVector(out + 4 * g, __builtin_convertvector(blended, Bytes16));
        }
        rowOf_[slot] = r;
        last_ = slot;
        return out;
    }

  private:
    const ScaleJob& j_;
    PixelSource src_;
    std::vector<uint32_t> words_[2];
    int rowOf_[2] = {-1, -1};
    int last_ = 0;
};

// Rows of the canvas under a scale matrix: the same pixels as drawRows,
// with the positions looked up. Blendable groups of four mix the two
// source rows blended along x; the others are sampled pixel by pixel.
ORLAVINE_HOT_LOOP void scaleRows(const ScaleJob& j, int first, int end) {
    const PixelSource src(j.draw.source);
    const int w = j.draw.canvas.width;
    uint32_t* canvas = j.draw.canvas.pixels.data();
    const bool smoothing = j.draw.smoothing, transparent = j.draw.canvas.transparent;
    const int32_t* columnFixed = j.columns.fixed.data();
    const uint8_t* columnInside = j.columns.inside.data();
    const uint8_t* columnEasy = j.columns.easy.data();
    BlendedRows blended(j, src);
    for (int y = first; y < end; ++y) {
        if (!j.rows.inside[std::size_t(y)]) continue;
        const int32_t y8 = j.rows.fixed[std::size_t(y)];
        uint32_t* row = canvas + std::size_t(y) * w;
        const bool together = j.lanes && smoothing && j.rows.easy[std::size_t(y)];
        const uint32_t* top = together ? blended.row(y8 >> 8) : nullptr;
        const uint32_t* bottom = together ? blended.row((y8 >> 8) + 1) : nullptr;
        const Words16 wy = spreadWeights(Ints4{} + (y8 & 255));
        for (int x = 0; x < w; x += 4) {
            if (together && columnEasy[x / 4]) {
                auto channels = [](const uint32_t* p) {
                    return __builtin_convertvector(loadVector<Bytes16>(p), Words16);
                };
                storeVector(row + x,
                            __builtin_convertvector(
                                lerpLanes(channels(top + x), channels(bottom + x), wy), Bytes16));
                continue;
            }
            for (int k = x; k < std::min(w, x + 4); ++k) {
                if (columnInside[k])
                    row[k] = sourceOver(row[k], sampleFixed(src, columnFixed[k], y8, smoothing),
                                        transparent);
            }
        }
    }
}

void drawScaled(const DrawJob& draw, bool lanes) {
    Axis columns = columnsOf(draw, draw.source.width);
    bool aligned = true;
    for (std::size_t x = 0; x < columns.fixed.size() && aligned; ++x)
        aligned = !columns.easy[x / 4] || columns.fixed[x] == int64_t(x) * 256;
    const ScaleJob job{draw, std::move(columns), rowsOf(draw, draw.source.height), lanes, aligned};
    Parallel::forRows(draw.canvas.height, std::size_t(draw.canvas.width),
                      [&](int first, int end) { scaleRows(job, first, end); });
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
    if (m.b == 0 && m.c == 0) {
        drawScaled(job, lanes);
        return;
    }
    Parallel::forRows(height, std::size_t(width),
                      [&](int first, int end) { drawRows(job, lanes, first, end); });
}
