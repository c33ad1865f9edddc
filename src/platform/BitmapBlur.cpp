#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapLanes.h"
#include "platform/Parallel.h"

namespace {

// The box of `blur` pixels along one axis: n = round(blur) taps, each of
// weight 1 when n is odd; when n is even, n − 1 taps of weight 2 and one of
// weight 1 at each end, so that the box stays centred. Its weights add up to
// `divisor`.
struct BoxAxis {
    int size = 0;  // n; 0 when the axis is left alone
    int half = 0;  // taps reach from −half to +half
    bool even = false;
    uint32_t divisor = 1;

    explicit BoxAxis(double blur) {
        if (!(blur >= 1.5)) return;
        size = blur >= 255 ? 255 : int(std::lround(blur));
        half = size / 2;
        even = size % 2 == 0;
        divisor = even ? 2u * uint32_t(size) : uint32_t(size);
    }
};

// Rounds sum / divisor half up, as the float product (sum + divisor / 2) ×
// (1 / divisor) where that is exact for every sum that can occur (checked
// here once), and by integer division otherwise.
struct Rounder {
    uint32_t divisor = 1;
    float half = 0.5f;
    float reciprocal = 1;
    bool exactInFloat = false;

    explicit Rounder(uint32_t d) : divisor(d), half(float(d) * 0.5f) {
        const uint64_t largest = uint64_t(d) * 255;
        if (largest > (uint64_t(1) << 20)) return;  // checking would cost too much
        float r = 1.0f / float(d);
        for (int attempt = 0; attempt < 4 && !exactInFloat; ++attempt) {
            exactInFloat = true;
            for (uint32_t s = 0; s <= largest && exactInFloat; ++s) {
                exactInFloat = uint32_t((float(s) + half) * r) == (2 * s + d) / (2 * d);
            }
            if (!exactInFloat) r = std::nextafter(r, 2.0f);
        }
        reciprocal = r;
    }

    template <typename V>
    __attribute__((always_inline)) Bytes16 round(const V& sum) const {
        if (exactInFloat) {
            const Floats16 f = (__builtin_convertvector(sum, Floats16) + half) * reciprocal;
            // Through 16 bits: a direct narrowing would be done lane by lane.
            return __builtin_convertvector(
                __builtin_convertvector(__builtin_convertvector(f, Ints16), Words16), Bytes16);
        }
        using Wide = uint32_t __attribute__((vector_size(64)));
        const Wide s = __builtin_convertvector(sum, Wide);
        return __builtin_convertvector(
            __builtin_convertvector((s * 2 + divisor) / (divisor * 2), Words16), Bytes16);
    }
};

template <typename Acc>
struct AccVector;
template <>
struct AccVector<uint16_t> {
    using type = Words16;
};
template <>
struct AccVector<uint32_t> {
    using type = uint32_t __attribute__((vector_size(64)));
};

// Rows of the source as a band sees them: its own rows from the bitmap,
// and the rows around it from copies taken before any band began to write.
struct BandSource {
    const uint32_t* image;
    int width, height;
    int first, end;         // the band's own rows
    const uint32_t* above;  // rows [first − halo, first) (clamped to the bitmap)
    const uint32_t* below;  // rows [end, end + halo)
    int aboveFirst;

    const uint32_t* row(int y) const {
        y = std::clamp(y, 0, height - 1);
        if (y >= first && y < end) return image + std::size_t(y) * width;
        if (y < first) return above + std::size_t(y - aboveFirst) * width;
        return below + std::size_t(y - end) * width;
    }
};

struct BlurArgs {
    int width, height, passes;
    BoxAxis x, y;
    Rounder rounder;
};

// All passes of one band in one sweep, in place. Pass p keeps a ring of
// the x sums of the rows its y window needs and a running sum per channel
// of each column that slides down the band; each row a pass makes goes
// straight into the next pass's ring. Sums stay whole until the one
// rounding of the pass. 16-bit sums may wrap on the way: the final sum
// always fits, and wrapping arithmetic is exact.
#define BLUR_INLINE __attribute__((always_inline)) inline
template <typename Acc>
class Sweep {
  public:
    using V = typename AccVector<Acc>::type;
    static constexpr std::size_t STEP = 16;  // bytes (lanes) per vector

    Sweep(const BlurArgs& a, const BandSource& src)
        : a_(a),
          src_(src),
          lanes_(std::size_t(a.width) * 4),
          padded_((lanes_ + STEP - 1) / STEP * STEP),
          ringRows_(2 * a.y.half + 2),
          padRow_((std::size_t(a.width) + 2 * a.x.half) * 4 + STEP),
          outRow_(padded_ / 4),
          stages_(a.passes) {
        const int hy = a.y.half;
        // Each pass makes the rows the next one needs, clamped to the bitmap.
        int start = src.first, stop = src.end - 1;
        for (int p = a.passes - 1; p >= 0; --p) {
            Stage& st = stages_[p];
            st.ring.resize(std::size_t(ringRows_) * padded_);
            st.columns.resize(padded_);
            st.nextOut = start;
            st.stop = stop;
            st.accepted = std::max(0, start - hy) - 1;
            start = std::max(0, start - hy);
            stop = std::min(a.height - 1, stop + hy);
        }
        nextSource_ = std::max(0, stages_[0].nextOut - hy);
    }

    // Writes the last pass over the band's rows, in order: a row is written
    // only once every source row it depends on has been read.
    BLUR_INLINE void run(uint32_t* image) {
        const int last = int(stages_.size()) - 1;
        while (stages_[last].nextOut <= stages_[last].stop) {
            // The highest pass that can make a row does, so no pass runs more
            // than one row ahead of the one that takes its rows.
            int p = last;
            while (p >= 0 && !ready(stages_[p]))
                --p;
            if (p < 0) {
                accept(stages_[0], nextSource_, src_.row(nextSource_));
                ++nextSource_;
                continue;
            }
            const int row = stages_[p].nextOut;
            produce(stages_[p], outRow_.data());
            if (p == last) {
                std::copy(outRow_.begin(), outRow_.begin() + a_.width,
                          image + std::size_t(row) * a_.width);
            } else {
                accept(stages_[p + 1], row, outRow_.data());
            }
        }
    }

  private:
    struct Stage {
        std::vector<Acc> ring;      // x sums by input row
        std::vector<Acc> columns;   // y window sums
        int nextOut = 0, stop = 0;  // rows to make
        int accepted = -1;          // last input row summed into the ring
        bool started = false;
    };

    BLUR_INLINE bool ready(const Stage& s) const {
        return s.nextOut <= s.stop && s.accepted >= std::min(s.nextOut + a_.y.half, a_.height - 1);
    }

    BLUR_INLINE Acc* slot(Stage& s, int y) {
        return s.ring.data() + std::size_t((y % ringRows_ + ringRows_) % ringRows_) * padded_;
    }

    // Sums input row y along x into its ring slot.
    BLUR_INLINE void accept(Stage& s, int y, const uint32_t* row) {
        const int w = a_.width, hx = a_.x.half;
        uint32_t* words = reinterpret_cast<uint32_t*>(padRow_.data());
        std::fill(words, words + hx, row[0]);
        std::copy(row, row + w, words + hx);
        std::fill(words + hx + w, words + 2 * hx + w, row[w - 1]);
        const uint8_t* p = padRow_.data();
        Acc* dst = slot(s, y);
        for (std::size_t c = 0; c < padded_; c += STEP) {
            V sum = __builtin_convertvector(loadVector<Bytes16>(p + c), V);
            for (int k = 1; k <= 2 * hx; ++k) {
                sum += __builtin_convertvector(loadVector<Bytes16>(p + c + 4 * k), V);
            }
            if (a_.x.even) {
                // The inner taps count twice: add them once more.
                for (int k = 1; k < 2 * hx; ++k) {
                    sum += __builtin_convertvector(loadVector<Bytes16>(p + c + 4 * k), V);
                }
            }
            storeVector(dst + c, sum);
        }
        s.accepted = y;
    }

    // Rows past the top or bottom edge repeat the edge row's sums.
    BLUR_INLINE Acc* windowRow(Stage& s, int y) {
        Acc* dst = slot(s, y);
        if (y < 0 || y >= a_.height) {
            const Acc* edge = slot(s, y < 0 ? 0 : a_.height - 1);
            std::copy(edge, edge + padded_, dst);
        }
        return dst;
    }

    BLUR_INLINE void produce(Stage& s, uint32_t* out) {
        const int hy = a_.y.half;
        const int t = s.nextOut++;
        Acc* columns = s.columns.data();
        if (!s.started) {
            s.started = true;
            std::fill(s.columns.begin(), s.columns.end(), Acc(0));
            // Rows above the top edge first, while row 0 is surely in the ring.
            for (int r = t - hy; r <= t + hy; ++r) {
                const Acc* row = windowRow(s, r);
                for (std::size_t c = 0; c < padded_; c += STEP) {
                    storeVector(columns + c, loadVector<V>(columns + c) + loadVector<V>(row + c));
                }
            }
        } else {
            // Slide the window down one row: the row below enters, the top one leaves.
            const Acc* entering = windowRow(s, t + hy);
            const Acc* leaving = slot(s, t - hy - 1);
            for (std::size_t c = 0; c < padded_; c += STEP) {
                storeVector(columns + c, loadVector<V>(columns + c) + loadVector<V>(entering + c) -
                                             loadVector<V>(leaving + c));
            }
        }
        const Acc* top = slot(s, t - hy);
        const Acc* bottom = slot(s, t + hy);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
        for (std::size_t c = 0; c < padded_; c += STEP) {
            V sum = loadVector<V>(columns + c);
            if (a_.y.even) sum = sum * 2 - loadVector<V>(top + c) - loadVector<V>(bottom + c);
            storeVector(bytes + c, a_.rounder.round(sum));
        }
    }

    const BlurArgs& a_;
    const BandSource& src_;
    std::size_t lanes_, padded_;
    int ringRows_;
    std::vector<uint8_t> padRow_;   // a row with edge pixels added, and slack
    std::vector<uint32_t> outRow_;  // the row a pass has just made
    std::vector<Stage> stages_;
    int nextSource_ = 0;
};

ORLAVINE_HOT_LOOP void sweepNarrow(const BlurArgs& a, const BandSource& src, uint32_t* image) {
    Sweep<uint16_t>(a, src).run(image);
}

ORLAVINE_HOT_LOOP void sweepWide(const BlurArgs& a, const BandSource& src, uint32_t* image) {
    Sweep<uint32_t>(a, src).run(image);
}

}  // namespace

void Bitmap::boxBlur(double blurX, double blurY, int passes) {
    const BoxAxis x(blurX);
    const BoxAxis y(blurY);
    if (passes < 1 || (x.size == 0 && y.size == 0)) return;
    const uint32_t divisor = x.divisor * y.divisor;
    // 16-bit sums hold every window of up to 256 weights of 255.
    const bool narrow = uint64_t(divisor) * 255 < 65536;
    const BlurArgs args{width, height, passes, x, y, Rounder(divisor)};

    // Bands for the threads; a band reads up to `halo` rows beyond its own.
    const long long halo = (long long)passes * y.half;
    const bool split = Parallel::threadCount() > 1 &&
                       pixels.size() >= Parallel::MIN_PARALLEL_PIXELS &&
                       height >= 4 * (2 * halo + 1);
    const int bands =
        split ? int(std::min<long long>(Parallel::threadCount() * 4LL, height / (2 * halo + 1)))
              : 1;
    std::vector<int> bounds(bands + 1);
    for (int b = 0; b <= bands; ++b)
        bounds[b] = int((long long)height * b / bands);

    // Copies of the rows around each band, taken before any band writes.
    const int haloRows = int(std::min<long long>(halo, height));
    std::vector<uint32_t> copies(std::size_t(bands) * 2 * haloRows * width);
    std::vector<BandSource> sources(bands);
    for (int b = 0; b < bands; ++b) {
        BandSource& s = sources[b];
        s = {pixels.data(), width, height, bounds[b], bounds[b + 1], nullptr, nullptr, 0};
        uint32_t* above = copies.data() + std::size_t(2 * b) * haloRows * width;
        uint32_t* below = above + std::size_t(haloRows) * width;
        s.aboveFirst = std::max(0, s.first - haloRows);
        const int belowEnd = std::min(height, s.end + haloRows);
        std::copy(pixels.begin() + std::ptrdiff_t(s.aboveFirst) * width,
                  pixels.begin() + std::ptrdiff_t(s.first) * width, above);
        std::copy(pixels.begin() + std::ptrdiff_t(s.end) * width,
                  pixels.begin() + std::ptrdiff_t(belowEnd) * width, below);
        s.above = above;
        s.below = below;
    }
    Parallel::forRows(bands, pixels.size() / bands, [&](int first, int end) {
        for (int b = first; b < end; ++b) {
            if (narrow) {
                sweepNarrow(args, sources[b], pixels.data());
            } else {
                sweepWide(args, sources[b], pixels.data());
            }
        }
    });
}
