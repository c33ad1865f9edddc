#pragma once

#include <array>

#include "platform/Bitmap.h"

// The sample page photo that the still-image camera serves by default
// (src/assets/sample_page.jpg, made by tools/make_sample_photo.cpp): a page of
// text on a desk, photographed at an angle by a phone held upright, so the
// page's top lies toward the photo's left edge.
struct SamplePage {
    static constexpr int WIDTH = 3264;
    static constexpr int HEIGHT = 2448;
    // The page's corners in photo pixels, as the page reads: its top-left,
    // top-right, bottom-right and bottom-left.
    static constexpr std::array<Point2D, 4> PAGE = {Point2D{400, 2060}, Point2D{560, 420},
                                                    Point2D{2900, 230}, Point2D{2740, 2270}};
};
