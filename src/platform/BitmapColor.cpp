#include "platform/Bitmap.h"
#include "platform/BitmapChannels.h"
#include "platform/Parallel.h"

void Bitmap::colorTransform(BitmapRect rect, const ColorTransform& t) {
    const BitmapRect r = clip(rect);
    if (r.width == 0) return;
    // Each channel depends on its own level only: one table per channel.
    std::array<std::array<uint8_t, 256>, 4> table{};
    const double mul[4] = {t.alphaMultiplier, t.redMultiplier, t.greenMultiplier,
                           t.blueMultiplier};
    const double off[4] = {t.alphaOffset, t.redOffset, t.greenOffset, t.blueOffset};
    for (int c = 0; c < 4; ++c) {
        for (int v = 0; v < 256; ++v) table[c][v] = uint8_t(toLevel(v * mul[c] + off[c]));
    }
    if (!transparent) {
        for (int v = 0; v < 256; ++v) table[0][v] = 0xFF;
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

void Bitmap::applyColorMatrix(const ColorMatrix& m) {
    Parallel::forRows(height, std::size_t(width), [&](int first, int end) {
        for (std::size_t i = std::size_t(first) * width; i < std::size_t(end) * width; ++i) {
            const uint32_t p = pixels[i];
            const double src[4] = {double(channelOf(p, 16)), double(channelOf(p, 8)),
                                   double(channelOf(p, 0)), double(p >> 24)};
            uint32_t out[4];
            for (int row = 0; row < 4; ++row) {
                const double* w = &m[std::size_t(row) * 5];
                out[row] = toLevel(w[0] * src[0] + w[1] * src[1] + w[2] * src[2] +
                                   w[3] * src[3] + w[4]);
            }
            pixels[i] = packArgb(transparent ? out[3] : 0xFF, out[0], out[1], out[2]);
        }
    });
}
