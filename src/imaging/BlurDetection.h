#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/Bitmap.h"

// A blur measure from a Haar wavelet pyramid: the less detail an image has at
// its finer levels, the lower its scores.
class BlurDetection {
  public:
    // Reals row by row; rows × cols of them.
    struct Matrix {
        int rows = 0;
        int cols = 0;
        std::vector<double> values;
        double& at(int row, int col) { return values[std::size_t(row) * cols + col]; }
        double at(int row, int col) const { return values[std::size_t(row) * cols + col]; }
    };

    // The grey levels of img, cut to the largest multiples of 2^cycles, after
    // `cycles` Haar steps, each on the top-left quarter left by the one before.
    // Nothing when cycles is negative or exceeds the width's number of integer
    // halvings, or when the image is lower than 2^cycles.
    static std::optional<Matrix> computeHaar(const Bitmap& img, int cycles);

    // Horizontal, vertical and diagonal detail, each summed over the lvl
    // levels with the finest weighing most; nothing where computeHaar gives
    // nothing.
    static std::optional<std::array<double, 3>> getBlur(const Bitmap& input, int lvl = 3);

    // An integer grey level: the Rec. 601 weighting of red, green and blue.
    static int greyLevel(uint32_t argb);
};
