#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

// How a synthetic photograph looks. The defaults: an off-white page on a
// darker, blotchy desk, lit from the top left, a little soft and noisy.
struct PhotoLook {
    uint32_t paper = 0xE8E4DC;  // 0xRRGGBB of the page in full light
    uint32_t desk = 0x5C4B3D;   // 0xRRGGBB of the desk in full light
    double deskTexture = 0.25;  // relative strength of the desk's blotches
    double lightFalloff =
        0.3;            // share of the light lost from the top-left corner to the opposite one
    double blur = 0.8;  // Gaussian lens blur, sigma in pixels (0: none)
    double noise = 3;   // sensor noise, standard deviation in levels
    uint32_t seed = 1;
};

// A photograph of a page: the convex polygon `corners` (pixels, either turning
// order) filled with paper over the desk, edges anti-aliased. Fewer than three
// corners: the desk alone.
// Deterministic: the same arguments give the same pixels on every platform.
Bitmap syntheticPhoto(int width, int height, const std::vector<Point2D>& corners,
                      const PhotoLook& look = {});

// The corners of a w × h rectangle centred on `centre`, turned by `degrees`
// clockwise as seen on the image, listed top-left, top-right, bottom-right,
// bottom-left before the turn.
std::vector<Point2D> turnedRectangle(Point2D centre, double w, double h, double degrees);
