#include "imaging/CannyEdge.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// The new blue is a third of each channel, red and green are dropped.
constexpr ColorMatrix GREY_IN_BLUE = {0,    0,    0,    0, 0,  //
                                      0,    0,    0,    0, 0,  //
                                      0.33, 0.33, 0.33, 0, 0,  //
                                      0,    0,    0,    1, 0};

constexpr std::array<double, 9> HORIZONTAL = {1, 0, -1, 2, 0, -2, 1, 0, -1};
constexpr std::array<double, 9> VERTICAL = {1, 2, 1, 0, 0, 0, -1, -2, -1};

}  // namespace

Bitmap CannyEdge::traiteBitmap(Bitmap& image, double seuilBas) {
    img_w = image.width;
    img_h = image.height;
    zoneRectangle = {0, 0, img_w, img_h};
    const int w = img_w;
    const std::size_t count = std::size_t(img_w) * std::size_t(img_h);

    // Grey conversion, in place.
    image.applyColorMatrix(GREY_IN_BLUE);

    // Gradient images; only their blue channel is read.
    const Bitmap horizontal = image.convolve3x3(HORIZONTAL, 4, 128);
    const Bitmap vertical = image.convolve3x3(VERTICAL, 4, 128);

    // Magnitude and comparison step per pixel.
    std::vector<uint16_t> magnitude(count);
    std::vector<int32_t> step(count);
    for (std::size_t p = 0; p < count; ++p) {
        const int gx = int(horizontal.pixels[p] & 0xFF) - 127;
        const int gy = int(vertical.pixels[p] & 0xFF) - 127;
        magnitude[p] = uint16_t(std::abs(gx) + std::abs(gy));
        if (gy == 0) {
            step[p] = 1;
        } else if (gx == 0) {
            step[p] = w;
        } else if ((gx > 0) == (gy > 0)) {
            step[p] = w + 1;
        } else {
            step[p] = w - 1;
        }
    }

    // Non-maximum suppression over the linear indices whose 3 × 3
    // neighbourhood lies inside the bitmap; neighbours wrap across rows.
    std::vector<uint32_t> out(count, BLACK);
    const long long last = (long long)count - w - 2;
    for (long long p = w + 1; p <= last; ++p) {
        const uint16_t m = magnitude[std::size_t(p)];
        if (!(m > seuilBas)) continue;
        const long long s = step[std::size_t(p)];
        if (magnitude[std::size_t(p + s)] < m && magnitude[std::size_t(p - s)] < m) {
            out[std::size_t(p)] = WHITE;
        }
    }

    Bitmap result(img_w, img_h, true, BLACK);
    result.pixels = std::move(out);
    maxs = result;
    return result;
}
