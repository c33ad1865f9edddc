#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// The pattern of the desk under the page.
enum class DeskPattern {
    Blotchy,    // smooth light and dark patches
    Wood,       // grain: fine stripes along one direction, warped
    Cluttered,  // other objects lying around: sharp-edged boxes of many tones
};

// How a synthetic photograph looks. The defaults: an off-white page on a
// darker, blotchy desk, lit from the top left, a little soft and noisy. The
// fields after `seed` default to "off" and leave those photos as they were.
struct PhotoLook {
    uint32_t paper = 0xE8E4DC;  // 0xRRGGBB of the page in full light
    uint32_t desk = 0x5C4B3D;   // 0xRRGGBB of the desk in full light
    double deskTexture = 0.25;  // relative strength of the desk's pattern
    double lightFalloff =
        0.3;            // share of the light lost from the top-left corner to the opposite one
    double blur = 0.8;  // Gaussian lens blur, sigma in pixels (0: none)
    double noise = 3;   // sensor noise, standard deviation in levels
    uint32_t seed = 1;

    DeskPattern pattern = DeskPattern::Blotchy;
    double grainTurn = 0;  // Wood: degrees from running across the photo to running down it
    double vignette = 0;   // share of the light lost in the corners, growing with the radius
    double shadow = 0;     // depth of a soft shadow falling across part of the photo, 0..1
    bool text = false;     // lines of dark print on the page
    int jpegQuality = 0;   // 1..100: 8 × 8 block artefacts of a JPEG at that quality; 0: none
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

// One photo as a user might take it: the page somewhere near the middle,
// turned and seen in perspective, on one of several desks (wood, dark,
// cluttered, light grey close to the paper, blotchy), under uneven light,
// with blur, noise, JPEG artefacts and often text. `corners` are the true
// page corners clockwise from the top-left; all lie inside the photo.
struct VariedPhoto {
    std::string description;
    std::vector<Point2D> corners;
    PhotoLook look;
};
VariedPhoto variedPhoto(int width, int height, uint32_t seed);
