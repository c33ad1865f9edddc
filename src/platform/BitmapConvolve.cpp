#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapChannels.h"
#include "platform/BitmapLanes.h"
#include "platform/Parallel.h"

namespace {

using Shorts16 = int16_t __attribute__((vector_size(32)));

// A kernel of whole weights small enough for 16-bit sums: every sum it can
// make maps to its level through a table built from the exact formula.
struct WholeKernel {
    bool usable = false;
    int16_t weights[9] = {};
    int lowest = 0;  // the smallest sum; table[s − lowest] is the level of sum s
    std::vector<uint8_t> table;
    // With a divisor of 2^shift and a whole bias × divisor, the level is
    // also (sum + offset) >> shift, clamped: all in 16-bit lanes.
    bool shifts = false;
    int16_t offset = 0;
    int shift = 0;

    WholeKernel(const std::array<double, 9>& w, double divisor, double bias) {
        int positive = 0, negative = 0;
        for (int k = 0; k < 9; ++k) {
            if (w[k] != std::trunc(w[k]) || std::abs(w[k]) > 128) return;
            weights[k] = int16_t(w[k]);
            (weights[k] > 0 ? positive : negative) += std::abs(weights[k]);
        }
        if ((positive + negative) * 255 > 32767) return;
        lowest = -negative * 255;
        table.resize(std::size_t(positive + negative) * 255 + 1);
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = uint8_t(toLevel((lowest + int(i)) / divisor + bias));
        }
        usable = true;
        const int exponent = std::ilogb(divisor);
        const double scaledBias = bias * divisor;
        if (divisor <= 0 || exponent > 14 || std::ldexp(1.0, exponent) != divisor ||
            scaledBias != std::trunc(scaledBias) ||
            std::abs(scaledBias) + divisor + (positive + negative) * 255 > 32767) {
            return;
        }
        shift = exponent;
        offset = int16_t(scaledBias + int(divisor) / 2);
        shifts = true;
        for (int sum = lowest; sum <= positive * 255; ++sum) {
            const int level = std::clamp((sum + offset) >> shift, 0, 255);
            shifts = shifts && level == table[std::size_t(sum - lowest)];
        }
    }
};

// A row with its first and last pixels repeated once beyond each end, and
// slack for whole-vector reads.
void padRow(const uint32_t* row, int width, std::vector<uint32_t>& padded) {
    padded[0] = row[0];
    std::copy(row, row + width, padded.begin() + 1);
    padded[std::size_t(width) + 1] = row[width - 1];
}

ORLAVINE_HOT_LOOP void convolveWholeRows(const Bitmap& in, Bitmap& out, const WholeKernel& k,
                                         int first, int end) {
    constexpr std::size_t STEP = 16;
    const int w = in.width;
    const std::size_t lanes = std::size_t(w) * 4;
    const std::size_t padded = (lanes + STEP - 1) / STEP * STEP;
    // The three source rows around the current one, padded, reused as the window slides.
    std::vector<uint32_t> ring[3];
    for (auto& r : ring) r.assign(padded / 4 + 2 + STEP / 4, 0);
    auto source = [&](int y) {
        return in.pixels.data() + std::size_t(std::clamp(y, 0, in.height - 1)) * w;
    };
    // The non-zero taps: which ring row, which byte offset, what weight.
    struct Tap {
        int row, offset;
        int16_t weight;
    };
    Tap taps[9];
    int tapCount = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (k.weights[j * 3 + i] != 0) taps[tapCount++] = {j, 4 * i, k.weights[j * 3 + i]};
        }
    }
    std::vector<uint32_t> result(padded / 4);
    std::vector<int16_t> sums(padded);
    const uint32_t alphaWords[4] = {ALPHA_MASK, ALPHA_MASK, ALPHA_MASK, ALPHA_MASK};
    const Bytes16 alpha = loadVector<Bytes16>(alphaWords);  // alpha lanes in memory order
    padRow(source(first - 1), w, ring[0]);
    padRow(source(first), w, ring[1]);
    for (int y = first; y < end; ++y) {
        const int base = y - first;
        padRow(source(y + 1), w, ring[(base + 2) % 3]);
        const uint8_t* rows[3];
        for (int j = 0; j < 3; ++j) rows[j] = reinterpret_cast<const uint8_t*>(ring[(base + j) % 3].data());
        uint8_t* res = reinterpret_cast<uint8_t*>(result.data());
        uint8_t* target = reinterpret_cast<uint8_t*>(out.pixels.data() + std::size_t(y) * w);
        for (std::size_t c = 0; c < padded; c += STEP) {
            Shorts16 sum = {};
            for (int t = 0; t < tapCount; ++t) {
                const Bytes16 v = loadVector<Bytes16>(rows[taps[t].row] + c + taps[t].offset);
                sum += __builtin_convertvector(v, Shorts16) * taps[t].weight;
            }
            if (k.shifts) {
                // Clamp to 0..255 with shifts and masks, which every target does lane-wide.
                Shorts16 q = (sum + k.offset) >> k.shift;
                q &= ~(q >> 15);
                const Shorts16 over = q - 255;
                q = 255 + (over & (over >> 15));
                const Bytes16 own = loadVector<Bytes16>(rows[1] + c + 4);
                // Whole vectors go straight into the bitmap, a last partial one through `result`.
                storeVector(c + STEP <= lanes ? target + c : res + c,
                            (__builtin_convertvector(q, Bytes16) & ~alpha) | (own & alpha));
            } else {
                storeVector(sums.data() + c, sum);
            }
        }
        if (!k.shifts) {
            // Levels by table, lane by lane, and alpha from the pixel itself.
            const uint8_t* table = k.table.data() - k.lowest;
            for (std::size_t i = 0; i < lanes; ++i) res[i] = table[sums[i]];
            const uint32_t* own = ring[(base + 1) % 3].data() + 1;
            for (int x = 0; x < w; ++x) result[x] = (result[x] & ~ALPHA_MASK) | (own[x] & ALPHA_MASK);
            std::copy(result.begin(), result.begin() + w, out.pixels.begin() + std::ptrdiff_t(y) * w);
        } else if (lanes % STEP != 0) {
            const std::size_t done = lanes / STEP * STEP;
            std::copy(res + done, res + lanes, target + done);
        }
    }
}

void convolveRealRows(const Bitmap& in, Bitmap& out, const std::array<double, 9>& weights,
                      double d, double bias, int first, int end) {
    const int w = in.width;
    std::vector<uint32_t> rows[3];
    for (auto& r : rows) r.resize(std::size_t(w) + 2);
    for (int y = first; y < end; ++y) {
        for (int j = 0; j < 3; ++j) {
            padRow(in.pixels.data() + std::size_t(std::clamp(y + j - 1, 0, in.height - 1)) * w, w, rows[j]);
        }
        for (int x = 0; x < w; ++x) {
            double sum[3] = {0, 0, 0};
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    const uint32_t p = rows[j][std::size_t(x) + i];
                    const double weight = weights[std::size_t(j) * 3 + i];
                    for (int c = 0; c < 3; ++c) sum[c] += weight * channelOf(p, 8 * c);
                }
            }
            out.pixels[std::size_t(y) * w + x] =
                packArgb(rows[1][std::size_t(x) + 1] >> 24, toLevel(sum[2] / d + bias),
                         toLevel(sum[1] / d + bias), toLevel(sum[0] / d + bias));
        }
    }
}

}  // namespace

Bitmap Bitmap::convolve3x3(const std::array<double, 9>& weights, double divisor,
                           double bias) const {
    Bitmap result(width, height, transparent);
    // A zero divisor would make every level infinite; it counts as 1.
    const double d = divisor == 0 ? 1.0 : divisor;
    const WholeKernel whole(weights, d, bias);
    Parallel::forRows(height, std::size_t(width), [&](int first, int end) {
        if (whole.usable) {
            convolveWholeRows(*this, result, whole, first, end);
        } else {
            convolveRealRows(*this, result, weights, d, bias, first, end);
        }
    });
    return result;
}
