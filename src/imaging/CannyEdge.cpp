#include "imaging/CannyEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/BitmapLanes.h"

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

// gx and gy from the blue levels of the gradient images, less 127; then
// m = |gx| + |gy| and the direction class: 0 when gy = 0, else 1 when
// gx = 0, else 2 for equal signs and 3 for opposite ones. Eight pixels at a
// time as masks, since on a photo the signs are close to random.
ORLAVINE_HOT_LOOP void measureGradients(const uint32_t* horizontal, const uint32_t* vertical,
                                        std::size_t count, uint16_t* magnitude,
                                        uint8_t* direction) {
    using Ints8 = int32_t __attribute__((vector_size(32)));
    using Shorts8 = uint16_t __attribute__((vector_size(16)));
    using Bytes8 = uint8_t __attribute__((vector_size(8)));
    std::size_t p = 0;
    for (; p + 8 <= count; p += 8) {
        const Ints8 gx = (loadVector<Ints8>(horizontal + p) & 0xFF) - 127;
        const Ints8 gy = (loadVector<Ints8>(vertical + p) & 0xFF) - 127;
        const Ints8 m = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
        const Ints8 opposite = (gx ^ gy) < 0;  // −1 where the signs differ
        const Ints8 d = (gy != 0) & (1 + ((gx != 0) & (1 + (opposite & 1))));
        storeVector(magnitude + p, __builtin_convertvector(m, Shorts8));
        storeVector(direction + p,
                    __builtin_convertvector(__builtin_convertvector(d, Shorts8), Bytes8));
    }
    for (; p < count; ++p) {
        const int gx = int(horizontal[p] & 0xFF) - 127;
        const int gy = int(vertical[p] & 0xFF) - 127;
        magnitude[p] = uint16_t(std::abs(gx) + std::abs(gy));
        direction[p] = uint8_t(gy == 0 ? 0 : gx == 0 ? 1 : (gx > 0) == (gy > 0) ? 2 : 3);
    }
}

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

    // Magnitude and direction class per pixel; the class names the step to
    // the two neighbours of the comparison.
    const int32_t steps[4] = {1, w, w + 1, w - 1};
    // Working buffers from the pixel storage: unset until measured, and
    // kept for the next call rather than faulted in again.
    std::vector<uint16_t, PixelAllocator<uint16_t>> magnitudes(count);
    std::vector<uint8_t, PixelAllocator<uint8_t>> directions(count);
    measureGradients(horizontal.pixels.data(), vertical.pixels.data(), count, magnitudes.data(),
                     directions.data());
    const uint16_t* const magnitude = magnitudes.data();
    const uint8_t* const direction = directions.data();

    // Magnitudes are whole: m > seuilBas exactly when m reaches the next whole number.
    const int least = std::isnan(seuilBas) ? 1 << 20
                      : seuilBas < 0       ? 0
                                           : int(std::min(std::floor(seuilBas), 1e6)) + 1;

    // Non-maximum suppression over the linear indices whose 3 × 3
    // neighbourhood lies inside the bitmap; neighbours wrap across rows.
    Bitmap result(img_w, img_h, true, BLACK);
    uint32_t* const out = result.pixels.data();
    const long long last = (long long)count - w - 2;
    for (long long p = w + 1; p <= last; ++p) {
        const int m = magnitude[p];
        if (m < least) continue;
        const long long s = steps[direction[p]];
        if (magnitude[p + s] < m && magnitude[p - s] < m) out[p] = WHITE;
    }

    maxs = result;
    return result;
}
