#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One zlib stream (RFC 1950) at zlib's default level, built from pieces
// compressed in parallel. Each piece is raw deflate primed with the 32 KiB of
// input before it and ended on a byte boundary by a sync flush, the last one
// finished; the Adler-32 values of the pieces are combined. Piece borders
// depend on the input size alone, so the bytes never depend on the threads.
class ParallelDeflate {
  public:
    static std::vector<uint8_t> compress(const uint8_t* data, std::size_t size);
    static std::vector<uint8_t> compress(const std::vector<uint8_t>& data) {
        return compress(data.data(), data.size());
    }

    // Input bytes per piece: large enough that the flush markers and the
    // re-hashed dictionaries cost well under 1 % of the size and the time.
    static constexpr std::size_t PIECE_SIZE = std::size_t(512) << 10;
    static constexpr std::size_t WINDOW_SIZE = std::size_t(32) << 10;
};
