#pragma once

#include "platform/Bitmap.h"

// Static bitmap tools; each returns a new bitmap and leaves its input alone.
// Real sizes are cut toward zero after the multiplication; a size below one
// pixel throws std::invalid_argument naming it.
class BmdTools {
public:
    static Bitmap rescale(const Bitmap& input, double scale);
    static Bitmap rescaleXY(const Bitmap& do_source, double thumbWidth, double thumbHeight);
    static Bitmap rotate(const Bitmap& input);
    static Bitmap crop(const Bitmap& input, int left = 0, int top = 0, int right = 0, int bottom = 0);
};
