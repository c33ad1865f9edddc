#include "imaging/BmdTools.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/BitmapChannels.h"
#include "platform/Parallel.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
// A square of pixels that fits in the first-level cache twice over.
constexpr int TILE = 64;

std::string sizeText(double side) {
    std::ostringstream text;
    text << side;
    return text.str();
}

// A real side cut toward zero; one that is not a number, below one pixel or
// past the int range cannot become a bitmap.
int cutSide(double side, double other) {
    if (!(side >= 1 && side < 2147483648.0)) {
        throw std::invalid_argument("Invalid bitmap size " + sizeText(side) + " x " +
                                    sizeText(other));
    }
    return int(side);
}

Bitmap canvasOf(double width, double height, bool transparent) {
    const int w = cutSide(width, height);
    const int h = cutSide(height, width);
    return Bitmap(w, h, transparent, WHITE);
}

// Drawing through the platform: the general path, and the only one that
// blends translucent source pixels over the white canvas.
Bitmap drawn(const Bitmap& input, double width, double height, bool transparent,
             const AffineMatrix& matrix, bool smoothing) {
    Bitmap canvas = canvasOf(width, height, transparent);
    canvas.draw(input, matrix, smoothing);
    return canvas;
}

// A plain copy of pixels is only right where the source is opaque; an opaque
// bitmap is so by definition, one with an alpha channel only if every pixel is.
bool fullyOpaque(const Bitmap& bitmap) {
    if (!bitmap.transparent) return true;
    return std::all_of(bitmap.pixels.begin(), bitmap.pixels.end(),
                       [](uint32_t p) { return (p & ALPHA_MASK) == ALPHA_MASK; });
}

// A same-size draw through the identity matrix is a copy of the source with
// the canvas's kind; only translucent pixels need the platform's blending.
Bitmap sameSize(const Bitmap& input, bool transparent, bool smoothing) {
    if (!fullyOpaque(input)) {
        return drawn(input, input.width, input.height, transparent, AffineMatrix{}, smoothing);
    }
    Bitmap copy(input);
    copy.transparent = transparent;
    return copy;
}

// Runs a copying kernel over bands of rows; kernel(first, end) returns the
// AND of every word it wrote, so a translucent pixel anywhere shows up.
template <typename Kernel>
bool copiedOpaque(int rows, std::size_t pixelsPerRow, Kernel kernel) {
    std::atomic<bool> opaque{true};
    Parallel::forRows(rows, pixelsPerRow, [&](int first, int end) {
        if ((kernel(first, end) & ALPHA_MASK) != ALPHA_MASK) opaque = false;
    });
    return opaque;
}

}  // namespace

Bitmap BmdTools::rescale(const Bitmap& input, double scale) {
    if (scale == 1) return sameSize(input, false, false);
    return drawn(input, input.width * scale, input.height * scale, false,
                 {scale, 0, 0, scale, 0, 0}, false);
}

Bitmap BmdTools::rescaleXY(const Bitmap& do_source, double thumbWidth, double thumbHeight) {
    const double sx = thumbWidth / do_source.width;
    const double sy = thumbHeight / do_source.height;
    if (sx == 1 && sy == 1) return sameSize(do_source, false, true);
    return drawn(do_source, thumbWidth, thumbHeight, false, {sx, 0, 0, sy, 0, 0}, true);
}

Bitmap BmdTools::rotate(const Bitmap& input) {
    const int w = input.width;
    const int h = input.height;
    // The tiles below write every pixel.
    Bitmap out = Bitmap::unfilled(h, w, true);
    const uint32_t force = input.transparent ? 0 : ALPHA_MASK;
    const uint32_t* src = input.pixels.data();
    uint32_t* dst = out.pixels.data();
    // Output row Y is input column Y read upward; tiles keep both sides in cache.
    const int tileRows = (w + TILE - 1) / TILE;
    const bool opaque = copiedOpaque(tileRows, std::size_t(TILE) * h, [&](int first, int end) {
        uint32_t seen = ALPHA_MASK;
        for (int y0 = first * TILE; y0 < std::min(w, end * TILE); y0 += TILE) {
            const int y1 = std::min(w, y0 + TILE);
            for (int x0 = 0; x0 < h; x0 += TILE) {
                const int x1 = std::min(h, x0 + TILE);
                for (int x = x0; x < x1; ++x) {
                    const uint32_t* in = src + std::size_t(h - 1 - x) * w;
                    for (int y = y0; y < y1; ++y) {
                        const uint32_t p = in[y] | force;
                        dst[std::size_t(y) * h + x] = p;
                        seen &= p;
                    }
                }
            }
        }
        return seen;
    });
    if (!opaque) return drawn(input, h, w, true, {0, 1, -1, 0, double(h), 0}, false);
    return out;
}

Bitmap BmdTools::crop(const Bitmap& input, int left, int top, int right, int bottom) {
    const double width = double(input.width) - left - right;
    const double height = double(input.height) - top - bottom;
    if (left == 0 && top == 0 && right == 0 && bottom == 0) return sameSize(input, true, false);
    Bitmap out = canvasOf(width, height, true);
    // The columns and rows of the canvas that the input covers; the rest stays white.
    // Margins as wide as the int range must not overflow here.
    const auto covered = [](int margin, int inputSide, int outSide, int& first, int& end) {
        const long long start = std::clamp(-(long long)margin, 0LL, (long long)outSide);
        end = int(std::clamp((long long)inputSide - margin, start, (long long)outSide));
        first = int(start);
    };
    int firstX = 0, endX = 0, firstY = 0, endY = 0;
    covered(left, input.width, out.width, firstX, endX);
    covered(top, input.height, out.height, firstY, endY);
    const uint32_t force = input.transparent ? 0 : ALPHA_MASK;
    const bool opaque =
        firstX >= endX ||
        copiedOpaque(endY - firstY, std::size_t(endX - firstX), [&](int first, int end) {
            uint32_t seen = ALPHA_MASK;
            for (int y = firstY + first; y < firstY + end; ++y) {
                const uint32_t* in = input.pixels.data() + std::size_t(y + top) * input.width;
                uint32_t* row = out.pixels.data() + std::size_t(y) * out.width;
                for (int x = firstX; x < endX; ++x) {
                    const uint32_t p = in[x + left] | force;
                    row[x] = p;
                    seen &= p;
                }
            }
            return seen;
        });
    if (!opaque) {
        return drawn(input, width, height, true, {1, 0, 0, 1, -double(left), -double(top)}, false);
    }
    return out;
}
