#pragma once

#include <cstdint>

// Helpers shared by the bitmap operations' loops.

inline constexpr uint32_t ALPHA_MASK = 0xFF000000u;

// A real level to 0..255: rounded half away from zero, then clamped; NaN gives 0.
inline uint32_t toLevel(double v) {
    if (!(v > 0)) return 0;
    if (v >= 254.5) return 255;
    return uint32_t(v + 0.5);
}

inline uint32_t channelOf(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

inline uint32_t packArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
