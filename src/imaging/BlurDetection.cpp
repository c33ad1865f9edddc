#include "imaging/BlurDetection.h"

#include <cmath>

namespace {

// How many times the width can be halved, in integers, before reaching 1.
int halvings(int width) {
    int count = 0;
    for (; width > 1; width /= 2)
        ++count;
    return count;
}

// One Haar step on the top-left bw × bh block: averages to the top-left
// quarter, horizontal, vertical and diagonal details to the other three.
void haarStep(BlurDetection::Matrix& m, int bw, int bh, std::vector<double>& block) {
    block.resize(std::size_t(bw) * bh);
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x)
            block[std::size_t(y) * bw + x] = m.at(y, x);
    }
    const int hw = bw / 2, hh = bh / 2;
    for (int j = 0; j < hh; ++j) {
        for (int k = 0; k < hw; ++k) {
            const double* top = &block[std::size_t(2 * j) * bw + 2 * k];
            const double a = top[0], b = top[1], c = top[bw], d = top[bw + 1];
            m.at(j, k) = (a + b) / 4 + (c + d) / 4;
            m.at(j, k + hw) = (a - b) / 2;
            m.at(j + hh, k) = (a - c) / 2;
            m.at(j + hh, k + hw) = ((a - b) / 2 + (a - c) / 2) / 2;
        }
    }
}

double sumOfSquares(const BlurDetection::Matrix& m, int row0, int col0, int rows, int cols) {
    double sum = 0;
    for (int y = row0; y < row0 + rows; ++y) {
        for (int x = col0; x < col0 + cols; ++x)
            sum += m.at(y, x) * m.at(y, x);
    }
    return sum;
}

double toThousandths(double v) {
    return std::floor(v * 1000 + 0.5) / 1000;
}

}  // namespace

int BlurDetection::greyLevel(uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (r * 77 + g * 150 + b * 29) >> 8;
}

std::optional<BlurDetection::Matrix> BlurDetection::computeHaar(const Bitmap& img, int cycles) {
    if (cycles < 0 || cycles > halvings(img.width)) return std::nullopt;
    Matrix m;
    m.cols = (img.width >> cycles) << cycles;
    m.rows = (img.height >> cycles) << cycles;
    if (m.rows == 0) return std::nullopt;
    m.values.resize(std::size_t(m.rows) * m.cols);
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x)
            m.at(y, x) = greyLevel(img.getPixel32(x, y));
    }
    std::vector<double> block;
    for (int i = 0; i < cycles; ++i)
        haarStep(m, m.cols >> i, m.rows >> i, block);
    return m;
}

std::optional<std::array<double, 3>> BlurDetection::getBlur(const Bitmap& input, int lvl) {
    const std::optional<Matrix> haar = computeHaar(input, lvl);
    if (!haar) return std::nullopt;
    std::array<double, 3> scores{0, 0, 0};
    for (int l = 0; l < lvl; ++l) {
        const int hw = (haar->cols >> l) / 2, hh = (haar->rows >> l) / 2;
        const double area = double(hw) * hh;
        const double details[3] = {sumOfSquares(*haar, 0, hw, hh, hw),
                                   sumOfSquares(*haar, hh, 0, hh, hw),
                                   sumOfSquares(*haar, hh, hw, hh, hw)};
        const double weight = std::ldexp(1.0, lvl - l);
        for (int k = 0; k < 3; ++k)
            scores[k] += toThousandths(std::sqrt(details[k]) / area) * weight;
    }
    return scores;
}
