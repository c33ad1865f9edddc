#pragma once

#include <cstdint>
#include <cstring>

// These vectors only pass between inline functions of the bitmap loops,
// never across a library boundary, so the ABI note on wide vectors is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

// Small vectors for the bitmap loops (GCC/Clang vector extensions: SSE on
// x86, NEON on ARM). The channels of a pixel are always treated alike, so
// the byte order of a word in memory never matters to them.

// One pixel's four channels as 32-bit lanes.
using Lanes = int32_t __attribute__((vector_size(16)));
using ByteLanes = uint8_t __attribute__((vector_size(4)));

// Sixteen bytes (four pixels) at a time, widened for sums.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words16 = uint16_t __attribute__((vector_size(32)));
using Ints16 = int32_t __attribute__((vector_size(64)));
using Floats16 = float __attribute__((vector_size(64)));

// Four pixels' coordinates, positions and words.
using Doubles4 = double __attribute__((vector_size(32)));
using Longs4 = int64_t __attribute__((vector_size(32)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Pairs4 = uint64_t __attribute__((vector_size(32)));
using Pixels8 = uint32_t __attribute__((vector_size(32)));
using Pixels4 = uint32_t __attribute__((vector_size(16)));

// The hottest loops get an AVX2 copy, chosen at load time on CPUs that have it.
// ThreadSanitizer starts after the clones' resolvers would run, so it gets none.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ORLAVINE_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ORLAVINE_HOT_LOOP
#endif

inline Lanes toLanes(uint32_t pixel) {
    ByteLanes bytes;
    std::memcpy(&bytes, &pixel, 4);
    return __builtin_convertvector(bytes, Lanes);
}

// Lanes already within 0..255 back to one word.
inline uint32_t fromLanes(Lanes lanes) {
    const ByteLanes bytes = __builtin_convertvector(lanes, ByteLanes);
    uint32_t pixel;
    std::memcpy(&pixel, &bytes, 4);
    return pixel;
}

inline Lanes splat(int32_t v) {
    return Lanes{v, v, v, v};
}

template <typename V>
inline V loadVector(const void* from) {
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename V>
inline void storeVector(void* to, const V& v) {
    std::memcpy(to, &v, sizeof v);
}
