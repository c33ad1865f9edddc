#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/BitmapLanes.h"

// Sampling and compositing shared by the drawing operations. Bilinear weights
// are in 1/256 of a pixel; the four channels are interpolated together, two
// at a time in 16-bit lanes of a 64-bit word, first along x and then along y,
// each step rounded to the nearest level.

// 0xAARRGGBB spread to 0x00AA00RR00GG00BB.
inline uint64_t spreadArgb(uint32_t p) {
    uint64_t v = p;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    return v;
}

inline uint32_t packSpread(uint64_t v) {
    v &= 0x00FF00FF00FF00FFull;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    v = (v | (v >> 16)) & 0x00000000FFFFFFFFull;
    return uint32_t(v);
}

// (a × (256 − w) + b × w) / 256, rounded, in every lane; w in 0..256.
inline uint64_t lerpSpread(uint64_t a, uint64_t b, uint32_t w) {
    constexpr uint64_t HALF = 0x0080008000800080ull;
    return ((a * (256 - w) + b * w + HALF) >> 8) & 0x00FF00FF00FF00FFull;
}

// What sampling reads of a bitmap, held by value in the loops: stores into
// the canvas could otherwise alias the bitmap's size, forcing reloads.
struct PixelSource {
    const uint32_t* pixels;
    int width, height;

    explicit PixelSource(const Bitmap& b)
        : pixels(b.pixels.data()), width(b.width), height(b.height) {}
};

// The pixel at fixed-point position (x8, y8), in 1/256 pixel: bilinear
// between the four pixels around it, edges extended, or the one under it.
__attribute__((always_inline)) inline uint32_t sampleFixed(PixelSource src, int32_t x8, int32_t y8,
                                                           bool smoothing) {
    if (!smoothing) {
        // The centre, not the corner, decides which pixel lies under the point.
        const int x = std::clamp((x8 + 128) >> 8, 0, src.width - 1);
        const int y = std::clamp((y8 + 128) >> 8, 0, src.height - 1);
        return src.pixels[std::size_t(y) * src.width + x];
    }
    const int x0 = x8 >> 8, y0 = y8 >> 8;
    const int xa = std::max(x0, 0), xb = std::min(x0 + 1, src.width - 1);
    const int ya = std::max(y0, 0), yb = std::min(y0 + 1, src.height - 1);
    const uint32_t* top = src.pixels + std::size_t(ya) * src.width;
    const uint32_t* bottom = src.pixels + std::size_t(yb) * src.width;
    const uint32_t wx = uint32_t(x8 & 255), wy = uint32_t(y8 & 255);
    const uint64_t t = lerpSpread(spreadArgb(top[xa]), spreadArgb(top[xb]), wx);
    const uint64_t b = lerpSpread(spreadArgb(bottom[xa]), spreadArgb(bottom[xb]), wx);
    return packSpread(lerpSpread(t, b, wy));
}

// Four weights, each repeated over the four channels of its pixel.
__attribute__((always_inline)) inline Words16 spreadWeights(Ints4 w) {
    // Two copies per 32-bit lane, then each lane twice: all in registers.
    const Pixels4 twice = Pixels4(w | (w << 16));
    return Words16(__builtin_shufflevector(twice, twice, 0, 0, 1, 1, 2, 2, 3, 3));
}

__attribute__((always_inline)) inline Words16 lerpLanes(const Words16& a, const Words16& b,
                                                        const Words16& w) {
    return (a * (256 - w) + b * w + 128) >> 8;
}

__attribute__((always_inline)) inline bool allLanes(Ints4 m) {
    return (m[0] & m[1] & m[2] & m[3]) != 0;
}

// Four bilinear samples at fixed-point positions whose four source pixels
// all lie inside src (so no edge to extend), as four pixels.
__attribute__((always_inline)) inline Bytes16 blendFour(PixelSource src, Ints4 x8, Ints4 y8) {
    const uint32_t* pixels = src.pixels;
    const Ints4 at = (y8 >> 8) * src.width + (x8 >> 8);
    const Pairs4 top = {loadVector<uint64_t>(pixels + at[0]), loadVector<uint64_t>(pixels + at[1]),
                        loadVector<uint64_t>(pixels + at[2]), loadVector<uint64_t>(pixels + at[3])};
    const Pairs4 bottom = {loadVector<uint64_t>(pixels + at[0] + src.width),
                           loadVector<uint64_t>(pixels + at[1] + src.width),
                           loadVector<uint64_t>(pixels + at[2] + src.width),
                           loadVector<uint64_t>(pixels + at[3] + src.width)};
    const Pixels8 t8 = Pixels8(top), b8 = Pixels8(bottom);
    auto channels = [](Pixels4 p) { return __builtin_convertvector(Bytes16(p), Words16); };
    const Words16 wx = spreadWeights(x8 & 255), wy = spreadWeights(y8 & 255);
    const Words16 upper = lerpLanes(channels(__builtin_shufflevector(t8, t8, 0, 2, 4, 6)),
                                    channels(__builtin_shufflevector(t8, t8, 1, 3, 5, 7)), wx);
    const Words16 lower = lerpLanes(channels(__builtin_shufflevector(b8, b8, 0, 2, 4, 6)),
                                    channels(__builtin_shufflevector(b8, b8, 1, 3, 5, 7)), wx);
    return __builtin_convertvector(lerpLanes(upper, lower, wy), Bytes16);
}

// Source-over of a straight (not premultiplied) colour; an opaque target
// stays opaque.
inline uint32_t sourceOver(uint32_t dst, uint32_t src, bool targetTransparent) {
    const uint32_t sa = src >> 24;
    if (sa == 0xFF) return src;
    if (sa == 0) return targetTransparent ? dst : dst | 0xFF000000u;
    const uint32_t da = targetTransparent ? dst >> 24 : 0xFF;
    // Result alpha and colour, in units of 1/255².
    const uint32_t outA = sa * 255 + da * (255 - sa);
    uint32_t result = ((outA + 127) / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (src >> shift) & 0xFF;
        const uint32_t dc = (dst >> shift) & 0xFF;
        const uint32_t c = (sc * sa * 255 + dc * da * (255 - sa) + outA / 2) / outA;
        result |= std::min<uint32_t>(c, 255) << shift;
    }
    return result;
}

// Positions in 1/256 pixel of points no further out than one pixel before
// the edge: the bias keeps them positive, so truncation floors.
__attribute__((always_inline)) inline Ints4 fixedLanes(const Doubles4& v) {
    constexpr double BIAS = 65536.0;
    return __builtin_convertvector(v * 256.0 + BIAS, Ints4) - int32_t(BIAS);
}

// paintFour one pixel at a time; out of line, which keeps the fast path's
// loop small enough for its registers.
[[gnu::noinline]] inline void paintEach(uint32_t* row, int count, Ints4 x8, Ints4 y8, Ints4 use,
                                        PixelSource src, bool smoothing, bool canvasTransparent) {
    for (int k = 0; k < count; ++k) {
        if (use[k])
            row[k] =
                sourceOver(row[k], sampleFixed(src, x8[k], y8[k], smoothing), canvasTransparent);
    }
}

// Paints `count` (1 to 4) pixels from row[0] on, over the lanes set in
// `use`, with the samples of src at the fixed-point positions x8, y8: all
// four blended together when `together` allows it and their source pixels
// lie away from the edges, otherwise one by one, to the same levels.
__attribute__((always_inline)) inline void paintFour(uint32_t* row, int count, Ints4 x8, Ints4 y8,
                                                     Ints4 use, PixelSource src, bool smoothing,
                                                     bool together, bool canvasTransparent) {
    const Ints4 x0 = x8 >> 8, y0 = y8 >> 8;
    const Ints4 easy = use & (x0 >= 0) & (x0 < src.width - 1) & (y0 >= 0) & (y0 < src.height - 1);
    if (together && smoothing && count == 4 && allLanes(easy)) {
        storeVector(row, blendFour(src, x8, y8));
        return;
    }
    paintEach(row, count, x8, y8, use, src, smoothing, canvasTransparent);
}
