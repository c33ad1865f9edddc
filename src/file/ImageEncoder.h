#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

// The encoder's still-image formats, and the one rule every format shares for
// transparency: a pixel is composited over opaque white.
class ImageEncoder {
  public:
    // Baseline JPEG, 4:2:0, at the given quality (1 to 100), over white.
    static std::vector<uint8_t> jpeg(const Bitmap& bitmap, int quality);
    // 8-bit RGBA for a transparent bitmap, RGB for an opaque one.
    static std::vector<uint8_t> png(const Bitmap& bitmap);

    // Source-over of a straight-alpha pixel onto white, rounded to nearest;
    // the result is opaque. A bitmap that is not transparent keeps its colour.
    static uint32_t overWhite(uint32_t argb, bool transparent) {
        const uint32_t a = argb >> 24;
        if (!transparent || a == 0xFF) return argb | 0xFF000000u;
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (argb >> shift) & 0xFF;
            out |= ((c * a + 255 * (255 - a) + 127) / 255) << shift;
        }
        return out;
    }
};
