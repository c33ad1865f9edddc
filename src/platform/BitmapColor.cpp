#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapChannels.h"
#include "platform/BitmapLanes.h"
#include "platform/Parallel.h"

void Bitmap::colorTransform(BitmapRect rect, const ColorTransform& t) {
    const BitmapRect r = clip(rect);
    if (r.width == 0) return;
    // Each channel depends on its own level only: one table per channel.
    std::array<std::array<uint8_t, 256>, 4> table{};
    const double mul[4] = {t.alphaMultiplier, t.redMultiplier, t.greenMultiplier, t.blueMultiplier};
    const double off[4] = {t.alphaOffset, t.redOffset, t.greenOffset, t.blueOffset};
    for (int c = 0; c < 4; ++c) {
        for (int v = 0; v < 256; ++v)
            table[c][v] = uint8_t(toLevel(v * mul[c] + off[c]));
    }
    if (!transparent) {
        for (int v = 0; v < 256; ++v)
            table[0][v] = 0xFF;
    }
    Parallel::forRows(r.height, std::size_t(r.width), [&](int first, int end) {
        for (int y = r.y + first; y < r.y + end; ++y) {
            uint32_t* row = pixels.data() + std::size_t(y) * width + r.x;
            for (int x = 0; x < r.width; ++x) {
                const uint32_t p = row[x];
                row[x] = packArgb(table[0][p >> 24], table[1][channelOf(p, 16)],
                                  table[2][channelOf(p, 8)], table[3][channelOf(p, 0)]);
            }
        }
    });
}

namespace {

// One output channel of a colour matrix: the tables of weight × level of
// its non-zero terms, in the formula's order (red, green, blue, alpha),
// which hold the very products the formula makes. Leaving out a term of
// weight 0 (or an offset of 0) changes no sum, so summing the tables gives
// the formula's levels.
struct MatrixRow {
    int shift = 0;  // where its level goes in the word
    int terms = 0;
    int sourceShift[4] = {};
    double weight[4] = {};
    std::array<std::array<double, 256>, 4> products;
    double offset = 0;
};

// One row's level with N terms, N fixed so that the loop unrolls.
template <int N>
inline uint32_t rowLevel(const MatrixRow& row, uint32_t p) {
    double v = row.products[0][(p >> row.sourceShift[0]) & 0xFF];
    for (int t = 1; t < N; ++t)
        v = v + row.products[t][(p >> row.sourceShift[t]) & 0xFF];
    return toLevel(row.offset != 0 ? v + row.offset : v);
}

// Four pixels at a time, each product made as its table entry was (the
// weight times the level, in doubles) and summed in the same order, so the
// levels are the tables' own.
ORLAVINE_HOT_LOOP std::size_t colorMatrixFours(uint32_t* pixels, std::size_t count,
                                               const MatrixRow* rows, int rowCount,
                                               uint32_t fixed) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Pixels4 p = loadVector<Pixels4>(pixels + i);
        Pixels4 out = Pixels4{} + fixed;
        for (int k = 0; k < rowCount; ++k) {
            const MatrixRow& row = rows[k];
            auto product = [&](int t) {
                const Pixels4 level = (p >> row.sourceShift[t]) & 0xFF;
                return row.weight[t] * __builtin_convertvector(level, Doubles4);
            };
            Doubles4 v = product(0);
            for (int t = 1; t < row.terms; ++t)
                v = v + product(t);
            if (row.offset != 0) v = v + row.offset;
            // toLevel, lane by lane.
            v = v > 0 ? v : 0.0;
            v = v < 255 ? v : 255.0;
            out |= __builtin_convertvector(__builtin_convertvector(v + 0.5, Ints4), Pixels4)
                   << row.shift;
        }
        storeVector(pixels + i, out);
    }
    return i;
}

void colorMatrixRows(uint32_t* pixels, std::size_t count, const MatrixRow* rows, int rowCount,
                     uint32_t fixed) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        uint32_t out = fixed;
        for (int k = 0; k < rowCount; ++k) {
            const MatrixRow& row = rows[k];
            uint32_t level = 0;
            switch (row.terms) {
                case 1:
                    level = rowLevel<1>(row, p);
                    break;
                case 2:
                    level = rowLevel<2>(row, p);
                    break;
                case 3:
                    level = rowLevel<3>(row, p);
                    break;
                default:
                    level = rowLevel<4>(row, p);
                    break;
            }
            out |= level << row.shift;
        }
        pixels[i] = out;
    }
}

}  // namespace

void Bitmap::applyColorMatrix(const ColorMatrix& m) {
    // Word positions of red, green, blue and alpha, the matrix's order.
    constexpr int SHIFT[4] = {16, 8, 0, 24};
    // A row without a weight gives one level for every pixel; alpha is full when opaque.
    std::vector<MatrixRow> rows;
    uint32_t fixed = transparent ? 0 : ALPHA_MASK;
    for (int r = 0; r < (transparent ? 4 : 3); ++r) {
        const double* w = &m[std::size_t(r) * 5];
        if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) {
            fixed |= toLevel(w[4]) << SHIFT[r];
            continue;
        }
        MatrixRow& row = rows.emplace_back();
        row.shift = SHIFT[r];
        row.offset = w[4];
        for (int c = 0; c < 4; ++c) {
            if (w[c] == 0) continue;
            row.sourceShift[row.terms] = SHIFT[c];
            row.weight[row.terms] = w[c];
            for (int v = 0; v < 256; ++v) {
                row.products[row.terms][v] = w[c] * v;
            }
            ++row.terms;
        }
    }
    Parallel::forRows(height, std::size_t(width), [&](int first, int end) {
        uint32_t* const from = pixels.data() + std::size_t(first) * width;
        const std::size_t count = std::size_t(end - first) * width;
        const std::size_t done =
            colorMatrixFours(from, count, rows.data(), int(rows.size()), fixed);
        colorMatrixRows(from + done, count - done, rows.data(), int(rows.size()), fixed);
    });
}
