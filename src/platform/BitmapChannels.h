#pragma once

#include <cstdint>

// Helpers shared by the bitmap operations' loops.

inline constexpr uint32_t ALPHA_MASK = 0xFF000000u;

// A real level to 0..255: rounded half away from zero, then clamped; NaN
// gives 0. Written with selects, which compile without branches.
inline uint32_t toLevel(double v) {
    v = v > 0 ? v : 0.0;
    v = v < 255 ? v : 255.0;
    return uint32_t(v + 0.5);
}

inline uint32_t channelOf(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

inline uint32_t packArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
