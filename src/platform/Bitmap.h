#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
struct Bitmap {
    int width = 0;
    int height = 0;
    bool transparent = true;
    std::vector<uint32_t> pixels;

    // Throws std::invalid_argument naming the size when a side is below 1.
    Bitmap(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);

    uint32_t getPixel32(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    void setPixel32(int x, int y, uint32_t argb);

    // All pixels as one vector of words, and back (the size must match).
    std::vector<uint32_t> getVector() const { return pixels; }
    void setVector(const std::vector<uint32_t>& words);

    void fillRect(BitmapRect rect, uint32_t argb);

    // Per-channel histogram of the pixels inside rect (clipped to the bitmap).
    Histogram histogram() const;
    Histogram histogram(BitmapRect rect) const;

    void colorTransform(BitmapRect rect, const ColorTransform& transform);
    void applyColorMatrix(const ColorMatrix& matrix);

    // Box blur of blurX by blurY pixels, repeated `passes` times, in place.
    void boxBlur(double blurX, double blurY, int passes = 3);

    // New bitmap: each level is (Σ weight × neighbour) / divisor + bias,
    // clamped, weights in reading order; neighbours past the border take the
    // nearest border pixel; alpha is kept from this bitmap.
    Bitmap convolve3x3(const std::array<double, 9>& weights, double divisor, double bias) const;

    // Copies sourceRect of source to (destX, destY); the parts of sourceRect
    // outside source, or of the target outside this bitmap, are left alone.
    void copyPixels(const Bitmap& source, BitmapRect sourceRect, int destX, int destY);

    // Draws source through matrix, source over this bitmap. Without smoothing a
    // pixel takes the source pixel under its centre mapped back; with smoothing
    // the source is sampled bilinearly there.
    void draw(const Bitmap& source, const AffineMatrix& matrix, bool smoothing);

    // Textured triangles with per-vertex perspective weights. vertices holds
    // x, y pairs in this bitmap; uvt holds u, v (0..1 of the texture) and the
    // weight t per vertex; indices three per triangle. Perspective-correct,
    // bilinear when smoothing, texture edges extended, no culling.
    void drawTriangles(const Bitmap& texture, const std::vector<double>& vertices,
                       const std::vector<int>& indices, const std::vector<double>& uvt,
                       bool smoothing);

    // Paints every pixel inside the triangle pa, pb, pc with the plane
    // interpolation of the colours ca, cb, cc (red, green, blue, alpha, 0..1).
    void fillTrianglePlane(Point2D pa, Point2D pb, Point2D pc, const std::array<double, 4>& ca,
                           const std::array<double, 4>& cb, const std::array<double, 4>& cc);

    // The worker's pixel buffer: four bytes a pixel, alpha, red, green, blue.
    std::vector<uint8_t> toArgbBytes() const;
    // Rebuilds an opaque bitmap, keeping red, green and blue. Throws
    // std::invalid_argument when the size is not positive or the buffer holds
    // fewer than width × height × 4 bytes.
    static Bitmap fromArgbBytes(const uint8_t* bytes, std::size_t count, int width, int height);
};
