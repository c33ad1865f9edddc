/*
 * Cuts the input into fixed-size pieces, deflates them in ranges handed out by Parallel::forRows
 * and joins the results into one zlib stream. Every range has its own RawDeflater and writes only
 * its own entries of the shared piece list, so no lock is needed. The join then walks that list in
 * input order, appending the bytes and folding the checksums together.
 */
#include "file/ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

#include "platform/Parallel.h"

namespace {

// What the join needs from one piece. The input size is kept because adler32_combine must know how
// many bytes the second checksum covers.
struct Piece {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    std::size_t size = 0;
};

// Raw deflate with the same level, window and memory as zlib's own default
// stream, so a one-piece input gives exactly what compress2 would.
class RawDeflater {
  public:
    // Negative window bits make zlib leave out header and checksum; compress writes those once for
    // the whole stream.
    RawDeflater() {
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~RawDeflater() { deflateEnd(&stream_); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    void run(const uint8_t* dictionary, std::size_t dictionarySize, const uint8_t* input,
             std::size_t size, bool last, std::vector<uint8_t>& out) {
        // The reset keeps zlib's memory but forgets the previous piece, so the dictionary must be
        // set after it and before the first deflate call.
        deflateReset(&stream_);
        if (dictionarySize > 0 &&
            deflateSetDictionary(&stream_, dictionary, uInt(dictionarySize)) != Z_OK)
            throw std::runtime_error("deflateSetDictionary failed");
        out.resize(deflateBound(&stream_, uLong(size)) + 16);
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = uInt(size);
        std::size_t written = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            // Set anew in each round, since growing the vector may have moved its storage.
            stream_.next_out = out.data() + written;
            stream_.avail_out = uInt(out.size() - written);
            const int status = deflate(&stream_, flush);
            written = out.size() - stream_.avail_out;
            if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
            // A sync flush is complete only if output space is left over; a full buffer may mean
            // that bytes are still held back, so the loop grows it and goes on.
            const bool done =
                last ? status == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0;
            if (done) break;
            out.resize(out.size() * 2);
        }
        out.resize(written);
    }

  private:
    z_stream stream_{};
};

// Most significant byte first, as the zlib trailer requires: 0x11E60398 is stored as 11 E6 03 98.
void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

}  // namespace

// An input of 1,200,000 bytes gives three pieces of 524288, 524288 and 151424 bytes. Empty input
// still gives one piece of size 0, so that a finished stream comes out.
std::vector<uint8_t> ParallelDeflate::compress(const uint8_t* data, std::size_t size) {
    // A piece's length travels through zlib's 32-bit counters.
    static_assert(PIECE_SIZE < (std::size_t(1) << 31));
    const std::size_t count = std::max<std::size_t>(1, (size + PIECE_SIZE - 1) / PIECE_SIZE);
    if (count > std::size_t(INT32_MAX))
        throw std::length_error("ParallelDeflate: input of " + std::to_string(size) +
                                " bytes is too large");
    std::vector<Piece> pieces(count);

    // compress the pieces, each primed with the window before it
    Parallel::forRows(int(count), PIECE_SIZE, [&](int first, int end) {
        RawDeflater deflater;
        for (int i = first; i < end; ++i) {
            const std::size_t begin = std::size_t(i) * PIECE_SIZE;
            Piece& piece = pieces[std::size_t(i)];
            piece.size = std::min(PIECE_SIZE, size - begin);
            // Zero for the first piece and the full window for later ones. It is read from the
            // input itself, so no piece waits for another.
            const std::size_t window = std::min(begin, WINDOW_SIZE);
            deflater.run(data + begin - window, window, data + begin, piece.size,
                         std::size_t(i) + 1 == count, piece.deflated);
            piece.adler = adler32(1, data + begin, uInt(piece.size));
        }
    });

    // join: header, pieces in order, combined checksum
    std::size_t total = 6;
    for (const Piece& piece : pieces)
        total += piece.deflated.size();
    std::vector<uint8_t> out;
    out.reserve(total);
    out.push_back(0x78);  // deflate, 32 KiB window
    // Together the two bytes read 0x789C = 30876 = 31 * 996; the header must be a multiple of 31,
    // so neither can change alone.
    out.push_back(0x9C);  // default level, no dictionary, header check
    uLong adler = 1;
    for (const Piece& piece : pieces) {
        out.insert(out.end(), piece.deflated.begin(), piece.deflated.end());
        // Order matters here: the piece's checksum is appended to that of everything before it.
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.size));
    }
    putBigEndian32(out, uint32_t(adler));
    assert(out.size() == total);
    return out;
}
