#pragma once

#include "platform/Bitmap.h"

// Static bitmap tools; each returns a new bitmap and leaves its input alone.
// Each draws its input once onto a white canvas through one affine matrix:
// rescale and rescaleXY onto an opaque one, rotate and crop onto one with an
// alpha channel, where translucent pixels are blended over the white. Real
// sizes are cut toward zero after the multiplication; a side below one pixel,
// not a number or past the int range throws std::invalid_argument naming the
// size.
class BmdTools {
  public:
    // Scaled by `scale` both ways, nearest pixel.
    static Bitmap rescale(const Bitmap& input, double scale);
    // Stretched to thumbWidth × thumbHeight, bilinear; a plain copy when the
    // size is the input's own.
    static Bitmap rescaleXY(const Bitmap& do_source, double thumbWidth, double thumbHeight);
    // A quarter turn clockwise: output (X, Y) is input (Y, height − 1 − X).
    static Bitmap rotate(const Bitmap& input);
    // Less the four margins; a negative margin adds a white band.
    static Bitmap crop(const Bitmap& input, int left = 0, int top = 0, int right = 0,
                       int bottom = 0);
};
