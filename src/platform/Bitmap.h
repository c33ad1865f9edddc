#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/BitmapPixels.h"

// A point with real coordinates, x to the right and y downward.
struct Point2D {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point2D&, const Point2D&) = default;
};

struct BitmapRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Maps a source point (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineMatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// Per channel: level × multiplier + offset, clamped to 0..255.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
};

// Rows for red, green, blue and alpha; each row weighs the source's red, green,
// blue and alpha levels and adds the fifth entry as an offset (in levels).
using ColorMatrix = std::array<double, 20>;

// Counts per level for the red, green, blue and alpha channels, in that order.
using Histogram = std::array<std::array<uint32_t, 256>, 4>;

// Pixels row by row from the top left, each word 0xAARRGGBB, which is the
// memory layout of QImage::Format_ARGB32. An opaque bitmap keeps alpha at 0xFF.
//
// Rules common to every operation below:
// - Levels are straight (not premultiplied by alpha).
// - Wherever a real becomes a level it is rounded half away from zero and
//   then clamped to 0..255 (NaN gives 0).
// - Whatever an operation writes into an opaque bitmap gets alpha 0xFF.
// - Pixel (x, y) covers [x, x + 1) × [y, y + 1); its centre is (x + 0.5, y + 0.5).
// - Bilinear sampling at a point (x, y) reads the four pixels whose centres
//   surround it, pixels past an edge taking the nearest edge pixel. The
//   weights are in 1/256 of a pixel (the fraction cut toward zero), and the
//   channels are interpolated along x, rounded, then along y, rounded. A
//   point on a pixel centre therefore gives that pixel exactly.
// - Large bitmaps are processed in row bands on several threads (see
//   Parallel.h); results never depend on the thread count.
struct Bitmap {
    int width = 0;
    int height = 0;
    bool transparent = true;
    PixelVector pixels;

    // Throws std::invalid_argument naming the size when a side is below 1.
    // Every pixel starts as fillColor (alpha forced to 0xFF when opaque).
    Bitmap(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);
    // The same, with the pixels left unset: for an operation that writes
    // every one of them before anything reads them, which saves a pass.
    static Bitmap unfilled(int width, int height, bool transparent);

    // Copies of large bitmaps are made in row bands on several threads.
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    // No bounds check: (x, y) must lie inside.
    uint32_t getPixel32(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    // A point outside the bitmap is ignored.
    void setPixel32(int x, int y, uint32_t argb);

    // rect cut to the bitmap; an empty result is {0, 0, 0, 0}.
    BitmapRect clip(BitmapRect rect) const;
    // argb as this bitmap stores it: with alpha forced to 0xFF when opaque.
    uint32_t opaqueIfNeeded(uint32_t argb) const { return transparent ? argb : argb | 0xFF000000u; }

    // All pixels as one vector of words, and back. setVector throws
    // std::invalid_argument when the word count is not width × height.
    std::vector<uint32_t> getVector() const { return {pixels.begin(), pixels.end()}; }
    void setVector(const std::vector<uint32_t>& words);

    // Sets the pixels of rect (clipped to the bitmap) to argb, without blending.
    void fillRect(BitmapRect rect, uint32_t argb);

    // Per-channel histogram of the pixels inside rect (clipped to the bitmap);
    // the first form covers the whole bitmap. An opaque bitmap counts every
    // pixel at alpha 255.
    Histogram histogram() const;
    Histogram histogram(BitmapRect rect) const;

    // Each level of the pixels inside rect (clipped) becomes level ×
    // multiplier + offset, rounded and clamped; alpha as well, unless opaque.
    void colorTransform(BitmapRect rect, const ColorTransform& transform);
    // Each pixel becomes the matrix times (r, g, b, a, 1), rounded and
    // clamped per row; the alpha row is ignored when opaque.
    void applyColorMatrix(const ColorMatrix& matrix);

    // Box blur of blurX by blurY pixels, repeated `passes` times, in place.
    // Along each axis the box is n = round(blur) pixels wide and centred: an
    // odd n takes n taps of equal weight, an even n takes n − 1 taps of
    // weight 2 and a tap of weight 1 at each end (a box of n pixels reaching
    // half a pixel into the outer ones). Pixels past an edge take the
    // nearest edge pixel. A blur below 2 after rounding (NaN included) leaves
    // that axis alone; a blur above 255 counts as 255. Each pass is the box
    // of x times the box of y, every channel alike, rounded once per pass
    // (halves upward). passes below 1 change nothing.
    void boxBlur(double blurX, double blurY, int passes = 3);

    // New bitmap: each level is (Σ weight × neighbour) / divisor + bias,
    // rounded and clamped, weights in reading order (row above, own row, row
    // below; left to right in each); neighbours past the border take the
    // nearest border pixel; alpha is kept from this bitmap, and so is the
    // transparent flag. A divisor of 0 counts as 1.
    Bitmap convolve3x3(const std::array<double, 9>& weights, double divisor, double bias) const;

    // Copies sourceRect of source to (destX, destY); the parts of sourceRect
    // outside source, or of the target outside this bitmap, are left alone.
    // No blending: the words are copied (alpha forced when this is opaque).
    // source may be this bitmap; overlapping rows are copied as if through
    // a buffer.
    void copyPixels(const Bitmap& source, BitmapRect sourceRect, int destX, int destY);

    // Draws source through matrix, source over this bitmap. Every pixel of
    // this bitmap whose centre maps back (through the inverse matrix) inside
    // the source's area [0, width) × [0, height) takes, without smoothing,
    // the source pixel under that point, and with smoothing the bilinear
    // sample at that point minus half a pixel; the others are left
    // unchanged. The mapped-back centres are computed in doubles, stepping
    // four pixels at a time along each row, and then held to 1/256 pixel.
    // Source-over compositing of straight colours: an opaque source pixel
    // replaces the target pixel. A matrix that is the identity or a
    // whole-pixel translation copies the source pixel for pixel, with or
    // without smoothing. A singular matrix, or a source more than 2^22
    // pixels wide or high, draws nothing.
    void draw(const Bitmap& source, const AffineMatrix& matrix, bool smoothing);

    // Textured triangles with per-vertex perspective weights. vertices holds
    // x, y pairs in this bitmap; uvt holds u, v (0..1 of the texture) and the
    // weight t per vertex; indices three per triangle (a triangle naming a
    // missing vertex is skipped). No culling: either turning order draws.
    // A pixel is painted when its centre lies inside the triangle, or on an
    // edge that is a top edge (horizontal, the triangle below it) or a left
    // edge, vertices being snapped to 1/256 pixel first; so triangles that
    // share an edge paint every pixel along it exactly once. With λk the
    // barycentric coordinates of the pixel centre, the texture point is
    // (Σλk·tk·uk / Σλk·tk × texture width, Σλk·tk·vk / Σλk·tk × texture
    // height), held to 1/256 pixel; with smoothing the texture is sampled
    // bilinearly at that point minus half a pixel, without it the pixel
    // under the point is taken, edges extended either way. Pixels where
    // Σλk·tk is 0, or the point is not finite, are left alone. Source over,
    // as draw. Vertices beyond ±2^21 pixels or not finite, or a texture more
    // than 2^22 pixels wide or high, draw nothing.
    void drawTriangles(const Bitmap& texture, const std::vector<double>& vertices,
                       const std::vector<int>& indices, const std::vector<double>& uvt,
                       bool smoothing);

    // Paints every pixel inside the triangle pa, pb, pc (the pixels of
    // drawTriangles) with the plane interpolation of the colours ca, cb, cc
    // (red, green, blue, alpha, 0..1) evaluated at the pixel centre, clamped
    // to 0..1 and times 255, rounded. The colour replaces the pixel (no
    // blending).
    void fillTrianglePlane(Point2D pa, Point2D pb, Point2D pc, const std::array<double, 4>& ca,
                           const std::array<double, 4>& cb, const std::array<double, 4>& cc);

    // The worker's pixel buffer: four bytes a pixel, alpha, red, green, blue.
    std::vector<uint8_t> toArgbBytes() const;
    // Rebuilds an opaque bitmap, keeping red, green and blue. Throws
    // std::invalid_argument when the size is not positive or the buffer holds
    // fewer than width × height × 4 bytes.
    static Bitmap fromArgbBytes(const uint8_t* bytes, std::size_t count, int width, int height);

  private:
    struct Unfilled {};
    Bitmap(int width, int height, bool transparent, Unfilled);
};
