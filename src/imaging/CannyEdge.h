#pragma once

#include <cstdint>
#include <optional>

#include "platform/Bitmap.h"

// Edge map of a colour bitmap in one pass: grey conversion, two 3 × 3
// gradient filters, magnitude and direction class, and non-maximum
// suppression against one low threshold (no hysteresis, no tracking).
class CannyEdge {
  public:
    int32_t img_w = 0;
    int32_t img_h = 0;
    BitmapRect zoneRectangle;
    // The edge map of the last call, kept until the next one.
    std::optional<Bitmap> maxs;

    // A new bitmap of image's size with an alpha channel: 0xFFFFFFFF on the
    // edges, 0xFF000000 elsewhere. Leaves image grey in its blue channel,
    // red and green zero.
    Bitmap traiteBitmap(Bitmap& image, double seuilBas = 0.3);
};
