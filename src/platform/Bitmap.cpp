/*
 * Stores an image as rows of 32-bit ARGB words and fills, copies, counts and converts them.
 * Rectangles pass through clip() first, so the loops behind it index without further checks. A
 * bitmap that is not transparent has its alpha bits forced on as words are written, which is why
 * the writers test that flag or call opaqueIfNeeded(). Creating, filling and duplicating whole
 * bitmaps run in bands of rows through Parallel, while the rectangle operations are plain loops.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/BitmapChannels.h"
#include "platform/BitmapLanes.h"
#include "platform/Parallel.h"

namespace {

// Must come before any size is computed: a negative side cast to std::size_t would become a huge
// count.
void checkSize(int width, int height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("Invalid bitmap size " + std::to_string(width) + " x " +
                                    std::to_string(height));
    }
}

// Words copied in bands of `rows` rows. The first write to a new bitmap is
// where its pages are mapped in, which costs more than the copy itself, so
// it is spread over the threads like any other pass.
void copyWords(const PixelVector& from, PixelVector& to, int rows) {
    const std::size_t count = from.size();
    // Words that do not divide evenly into rows are copied in one go, as bands would miss the
    // remainder.
    if (rows < 1 || count % std::size_t(rows) != 0) {
        std::copy(from.begin(), from.end(), to.begin());
        return;
    }
    const std::size_t perRow = count / std::size_t(rows);
    // Band limits are rows, turned into word offsets: with 640 words a row, rows 2 up to 5 are
    // words 1280 up to 3200.
    Parallel::forRows(rows, perRow, [&](int first, int end) {
        std::copy(from.data() + std::size_t(first) * perRow,
                  from.data() + std::size_t(end) * perRow, to.data() + std::size_t(first) * perRow);
    });
}

}  // namespace

Bitmap::Bitmap(int width, int height, bool transparent, Unfilled)
    : width(width), height(height), transparent(transparent) {
    checkSize(width, height);
    pixels.resize(std::size_t(width) * std::size_t(height));
}

// The caller must write every word before reading any, as fromArgbBytes() does.
Bitmap Bitmap::unfilled(int width, int height, bool transparent) {
    return Bitmap(width, height, transparent, Unfilled{});
}

Bitmap::Bitmap(int width, int height, bool transparent, uint32_t fillColor)
    : Bitmap(width, height, transparent, Unfilled{}) {
    // Like a copy, the fill is the first touch of the memory: in bands.
    const uint32_t value = opaqueIfNeeded(fillColor);
    const std::size_t w = std::size_t(width);
    Parallel::forRows(height, w, [&](int first, int end) {
        uint32_t* at = pixels.data() + std::size_t(first) * w;
        uint32_t* const stop = pixels.data() + std::size_t(end) * w;
        const Pixels4 four = Pixels4{} + value;
        // Stores four words at a time. A band of 10 words takes two such stores and leaves 2 for
        // the std::fill below.
        for (; at + 4 <= stop; at += 4)
            storeVector(at, four);
        std::fill(at, stop, value);
    });
}

Bitmap::Bitmap(const Bitmap& other)
    : width(other.width),
      height(other.height),
      transparent(other.transparent),
      pixels(other.pixels.size()) {
    // copyWords() writes into existing storage, so pixels already has its full size here.
    copyWords(other.pixels, pixels, height);
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this == &other) return *this;
    // A new buffer rather than a resize, which would copy the old words first.
    if (pixels.size() != other.pixels.size()) pixels = PixelVector(other.pixels.size());
    copyWords(other.pixels, pixels, other.height);
    width = other.width;
    height = other.height;
    transparent = other.transparent;
    return *this;
}

// Positions outside the bitmap are ignored, not reported.
void Bitmap::setPixel32(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[std::size_t(y) * width + x] = opaqueIfNeeded(argb);
}

void Bitmap::setVector(const std::vector<uint32_t>& words) {
    // The count must match exactly, and it is checked before the first write, so a refused vector
    // changes nothing.
    if (words.size() != pixels.size()) {
        throw std::invalid_argument("Pixel vector of " + std::to_string(words.size()) +
                                    " words for a bitmap of " + std::to_string(pixels.size()));
    }
    if (transparent) {
        std::copy(words.begin(), words.end(), pixels.begin());
        return;
    }
    std::transform(words.begin(), words.end(), pixels.begin(),
                   [](uint32_t w) { return w | ALPHA_MASK; });
}

// Returns the part of the rectangle inside the bitmap. With a width of 10, x = -5 and width 20
// span -5 to 15 and become 0 to 10. A rectangle wholly outside, or with a zero or negative side,
// gives all zeros, so loops over it do not run.
BitmapRect Bitmap::clip(BitmapRect rect) const {
    // Work in 64 bits so that a huge rectangle cannot overflow while clipping.
    const long long x0 = std::max<long long>(rect.x, 0);
    const long long y0 = std::max<long long>(rect.y, 0);
    const long long x1 = std::min<long long>((long long)rect.x + rect.width, width);
    const long long y1 = std::min<long long>((long long)rect.y + rect.height, height);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void Bitmap::fillRect(BitmapRect rect, uint32_t argb) {
    const BitmapRect r = clip(rect);
    const uint32_t value = opaqueIfNeeded(argb);
    for (int y = r.y; y < r.y + r.height; ++y) {
        uint32_t* row = pixels.data() + std::size_t(y) * width;
        std::fill(row + r.x, row + r.x + r.width, value);
    }
}

Histogram Bitmap::histogram() const {
    return histogram({0, 0, width, height});
}

// The tables are in the order red, green, blue, alpha, although alpha is the word's top byte:
// 0x80FF0010 counts in h[0][255], h[1][0], h[2][16] and h[3][128].
Histogram Bitmap::histogram(BitmapRect rect) const {
    const BitmapRect r = clip(rect);
    Histogram h{};
    for (int y = r.y; y < r.y + r.height; ++y) {
        const uint32_t* row = pixels.data() + std::size_t(y) * width;
        for (int x = r.x; x < r.x + r.width; ++x) {
            const uint32_t p = row[x];
            ++h[0][(p >> 16) & 0xFF];
            ++h[1][(p >> 8) & 0xFF];
            ++h[2][p & 0xFF];
            ++h[3][p >> 24];
        }
    }
    return h;
}

// Replaces the target's pixels without blending. Parts that fall outside either bitmap are
// dropped.
void Bitmap::copyPixels(const Bitmap& source, BitmapRect sourceRect, int destX, int destY) {
    // Clip in source space, then shift the survivors and clip again in ours.
    const BitmapRect inSource = source.clip(sourceRect);
    if (inSource.width == 0) return;
    // The shift comes from the rectangle as asked for, not as clipped, so cut-off pixels still
    // take up their place: from x = -5 to destX = 10 the shift is 15, and source column 0 lands in
    // column 15.
    const long long shiftX = (long long)destX - sourceRect.x;
    const long long shiftY = (long long)destY - sourceRect.y;
    const long long tx0 = std::max<long long>(inSource.x + shiftX, 0);
    const long long ty0 = std::max<long long>(inSource.y + shiftY, 0);
    const long long tx1 = std::min<long long>(inSource.x + inSource.width + shiftX, width);
    const long long ty1 = std::min<long long>(inSource.y + inSource.height + shiftY, height);
    if (tx1 <= tx0 || ty1 <= ty0) return;
    // A mask of 0 keeps the source's alpha; otherwise the OR makes each copied word opaque.
    const uint32_t forced = transparent ? 0u : ALPHA_MASK;
    const long long n = tx1 - tx0;
    // Within one bitmap the rectangles may overlap: walk rows and columns
    // away from the side being written, as memmove does.
    const bool same = &source == this;
    // Moving down within one bitmap, the bottom row goes first; from the top, rows still to be
    // read would be overwritten.
    const bool upward = same && shiftY > 0;
    for (long long k = 0; k < ty1 - ty0; ++k) {
        const long long ty = upward ? ty1 - 1 - k : ty0 + k;
        const uint32_t* from =
            source.pixels.data() + std::size_t(ty - shiftY) * source.width + (tx0 - shiftX);
        uint32_t* to = pixels.data() + std::size_t(ty) * width + tx0;
        // The direction within a row matters only when both lie in the same row. Moving one pixel
        // to the right from left to right would smear the first pixel along the row, so that case
        // runs backwards.
        if (!same || to <= from) {
            for (long long i = 0; i < n; ++i)
                to[i] = from[i] | forced;
        } else {
            for (long long i = n - 1; i >= 0; --i)
                to[i] = from[i] | forced;
        }
    }
}

// Shifts fix the byte order as alpha, red, green, blue, whatever the machine's own order.
std::vector<uint8_t> Bitmap::toArgbBytes() const {
    std::vector<uint8_t> bytes(pixels.size() * 4);
    uint8_t* out = bytes.data();
    for (uint32_t p : pixels) {
        out[0] = uint8_t(p >> 24);
        out[1] = uint8_t(p >> 16);
        out[2] = uint8_t(p >> 8);
        out[3] = uint8_t(p);
        out += 4;
    }
    return bytes;
}

Bitmap Bitmap::fromArgbBytes(const uint8_t* bytes, std::size_t count, int width, int height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("Invalid bitmap size " + std::to_string(width) + " x " +
                                    std::to_string(height));
    }
    // Computed in std::size_t after the sides are known to be positive, so the product is not
    // taken in int. A longer buffer is accepted and its extra bytes are ignored.
    const std::size_t needed = std::size_t(width) * std::size_t(height) * 4;
    if (bytes == nullptr || count < needed) {
        throw std::invalid_argument("Pixel buffer of " + std::to_string(bytes ? count : 0) +
                                    " bytes for a bitmap of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " needs " + std::to_string(needed));
    }
    Bitmap result = unfilled(width, height, false);
    const uint8_t* in = bytes;
    for (uint32_t& p : result.pixels) {
        // The alpha byte in[0] is skipped and the result is opaque, so going through toArgbBytes()
        // and back loses transparency.
        p = ALPHA_MASK | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
        in += 4;
    }
    return result;
}
