#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapChannels.h"
#include "platform/BitmapLanes.h"
#include "platform/Parallel.h"

namespace {

using Shorts16 = int16_t __attribute__((vector_size(32)));

// A kernel of whole weights small enough for 16-bit sums. Over a divisor
// of 2^shift with a whole bias × divisor B, the level of sum S is exactly
// (S + B + divisor / 2) >> shift, clamped: (S + B) / divisor is then exact
// in doubles, and adding a half before cutting toward minus infinity is
// rounding half up, which the clamp at 0 turns into half away from zero.
// Other divisors map each possible sum to its level through a table built
// from the formula itself.
struct WholeKernel {
    bool usable = false;
    int16_t weights[9] = {};
    bool shifts = false;
    int16_t offset = 0;
    int shift = 0;
    int lowest = 0;  // the smallest sum; table[s − lowest] is the level of sum s
    std::vector<uint8_t> table;

    WholeKernel(const std::array<double, 9>& w, double divisor, double bias) {
        int positive = 0, negative = 0;
        for (int k = 0; k < 9; ++k) {
            if (w[k] != std::trunc(w[k]) || std::abs(w[k]) > 128) return;
            weights[k] = int16_t(w[k]);
            (weights[k] > 0 ? positive : negative) += std::abs(weights[k]);
        }
        if ((positive + negative) * 255 > 32767) return;
        usable = true;
        const int exponent = std::ilogb(divisor);
        const double scaledBias = bias * divisor;
        if (divisor > 0 && exponent <= 14 && std::ldexp(1.0, exponent) == divisor &&
            scaledBias == std::trunc(scaledBias) &&
            std::abs(scaledBias) + divisor + (positive + negative) * 255 <= 32767) {
            shift = exponent;
            offset = int16_t(scaledBias + int(divisor) / 2);
            shifts = true;
            return;
        }
        lowest = -negative * 255;
        table.resize(std::size_t(positive + negative) * 255 + 1);
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = uint8_t(toLevel((lowest + int(i)) / divisor + bias));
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

// The non-zero taps of a kernel: which of the three rows, which byte
// offset, what weight.
struct Tap {
    int row, offset;
    int16_t weight;
};

struct WholeRows {
    const Bitmap& in;
    Bitmap& out;
    const WholeKernel& k;
    Tap taps[9];
    int tapCount = 0;
};

// Rows [first, end) with N taps, whose weights then stay in registers.
template <int N>
__attribute__((always_inline)) inline void convolveWholeRowsWith(const WholeRows& job, int first,
                                                                 int end) {
    constexpr std::size_t STEP = 16;
    const Bitmap& in = job.in;
    const int w = in.width, h = in.height;
    const std::size_t lanes = std::size_t(w) * 4;
    const std::size_t padded = (lanes + STEP - 1) / STEP * STEP;
    const bool shifts = job.k.shifts;
    const int16_t offset = job.k.offset;
    const int shift = job.k.shift;
    // One spare entry keeps the arrays valid when every weight is 0.
    int rowOf[N + 1], offsetOf[N + 1];
    Shorts16 weightOf[N + 1];
    for (int t = 0; t < N; ++t) {
        rowOf[t] = job.taps[t].row;
        offsetOf[t] = job.taps[t].offset;
        weightOf[t] = Shorts16{} + job.taps[t].weight;
    }
    auto source = [&](int y) {
        return in.pixels.data() + std::size_t(std::clamp(y, 0, h - 1)) * w;
    };
    // The three source rows around the current one, padded, reused as the
    // window slides: as words, and widened to 16-bit lanes once per row.
    std::vector<uint32_t> ring[3];
    std::vector<int16_t> wide[3];
    for (int j = 0; j < 3; ++j) {
        ring[j].assign(padded / 4 + 2 + STEP / 4, 0);
        wide[j].assign(padded + 8 + STEP, 0);
    }
    auto load = [&](int slot, int y) {
        padRow(source(y), w, ring[slot]);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ring[slot].data());
        for (std::size_t c = 0; c < padded + 8; c += STEP) {
            storeVector(wide[slot].data() + c,
                        __builtin_convertvector(loadVector<Bytes16>(bytes + c), Shorts16));
        }
    };
    std::vector<uint32_t> result(padded / 4);
    std::vector<int16_t> sums(padded);
    const uint32_t alphaWords[4] = {ALPHA_MASK, ALPHA_MASK, ALPHA_MASK, ALPHA_MASK};
    const Bytes16 alpha = loadVector<Bytes16>(alphaWords);  // alpha lanes in memory order
    load(0, first - 1);
    load(1, first);
    for (int y = first; y < end; ++y) {
        const int base = y - first;
        load((base + 2) % 3, y + 1);
        const uint8_t* own = reinterpret_cast<const uint8_t*>(ring[(base + 1) % 3].data()) + 4;
        const int16_t* from[N + 1];
        for (int t = 0; t < N; ++t)
            from[t] = wide[(base + rowOf[t]) % 3].data() + offsetOf[t];
        uint8_t* res = reinterpret_cast<uint8_t*>(result.data());
        uint8_t* target = reinterpret_cast<uint8_t*>(job.out.pixels.data() + std::size_t(y) * w);
        for (std::size_t c = 0; c < padded; c += STEP) {
            Shorts16 sum = {};
            for (int t = 0; t < N; ++t)
                sum += loadVector<Shorts16>(from[t] + c) * weightOf[t];
            if (shifts) {
                // Clamp to 0..255 with shifts and masks, which every target does lane-wide.
                Shorts16 q = (sum + offset) >> shift;
                q &= ~(q >> 15);
                const Shorts16 over = q - 255;
                q = 255 + (over & (over >> 15));
                // Whole vectors go straight into the bitmap, a last partial one through `result`.
                storeVector(c + STEP <= lanes ? target + c : res + c,
                            (__builtin_convertvector(q, Bytes16) & ~alpha) |
                                (loadVector<Bytes16>(own + c) & alpha));
            } else {
                storeVector(sums.data() + c, sum);
            }
        }
        if (!shifts) {
            // Levels by table, lane by lane, and alpha from the pixel itself.
            const uint8_t* table = job.k.table.data() - job.k.lowest;
            for (std::size_t i = 0; i < lanes; ++i)
                res[i] = table[sums[i]];
            const uint32_t* ownWords = ring[(base + 1) % 3].data() + 1;
            for (int x = 0; x < w; ++x) {
                result[x] = (result[x] & ~ALPHA_MASK) | (ownWords[x] & ALPHA_MASK);
            }
            std::copy(result.begin(), result.begin() + w,
                      job.out.pixels.begin() + std::ptrdiff_t(y) * w);
        } else if (lanes % STEP != 0) {
            const std::size_t done = lanes / STEP * STEP;
            std::copy(res + done, res + lanes, target + done);
        }
    }
}

ORLAVINE_HOT_LOOP void convolveWholeRows(const WholeRows& job, int first, int end) {
    switch (job.tapCount) {
        case 0:
            return convolveWholeRowsWith<0>(job, first, end);
        case 1:
            return convolveWholeRowsWith<1>(job, first, end);
        case 2:
            return convolveWholeRowsWith<2>(job, first, end);
        case 3:
            return convolveWholeRowsWith<3>(job, first, end);
        case 4:
            return convolveWholeRowsWith<4>(job, first, end);
        case 5:
            return convolveWholeRowsWith<5>(job, first, end);
        case 6:
            return convolveWholeRowsWith<6>(job, first, end);
        case 7:
            return convolveWholeRowsWith<7>(job, first, end);
        case 8:
            return convolveWholeRowsWith<8>(job, first, end);
        default:
            return convolveWholeRowsWith<9>(job, first, end);
    }
}

void convolveRealRows(const Bitmap& in, Bitmap& out, const std::array<double, 9>& weights, double d,
                      double bias, int first, int end) {
    const int w = in.width;
    std::vector<uint32_t> rows[3];
    for (auto& r : rows)
        r.resize(std::size_t(w) + 2);
    for (int y = first; y < end; ++y) {
        for (int j = 0; j < 3; ++j) {
            padRow(in.pixels.data() + std::size_t(std::clamp(y + j - 1, 0, in.height - 1)) * w, w,
                   rows[j]);
        }
        for (int x = 0; x < w; ++x) {
            double sum[3] = {0, 0, 0};
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    const uint32_t p = rows[j][std::size_t(x) + i];
                    const double weight = weights[std::size_t(j) * 3 + i];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weight * channelOf(p, 8 * c);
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
    // Every pixel of the result is written below.
    Bitmap result = unfilled(width, height, transparent);
    // A zero divisor would make every level infinite; it counts as 1.
    const double d = divisor == 0 ? 1.0 : divisor;
    const WholeKernel whole(weights, d, bias);
    WholeRows job{*this, result, whole, {}, 0};
    for (int t = 0; t < 9; ++t) {
        if (whole.weights[t] != 0)
            job.taps[job.tapCount++] = {t / 3, 4 * (t % 3), whole.weights[t]};
    }
    Parallel::forRows(height, std::size_t(width), [&](int first, int end) {
        if (whole.usable) {
            convolveWholeRows(job, first, end);
        } else {
            convolveRealRows(*this, result, weights, d, bias, first, end);
        }
    });
    return result;
}
