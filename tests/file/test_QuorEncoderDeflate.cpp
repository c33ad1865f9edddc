/*
 * Checks ParallelDeflate, which must turn a buffer into one ordinary zlib stream however many
 * pieces and threads it uses. Generators with fixed seeds supply inputs with short repeats, long
 * repeats or none. Their output is inflated by zlib to prove it correct, and compared with zlib's
 * own single stream to judge its size. Sizes are chosen around PIECE, where splitting goes wrong
 * first.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "file/ParallelDeflate.h"
#include "platform/Parallel.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr std::size_t PIECE = ParallelDeflate::PIECE_SIZE;

// Text-like data whose repeats reach back across piece borders, so a piece
// compressed without its predecessor's window would show in the size.
Bytes repetitive(std::size_t size) {
    // The standard fixes the output of mt19937 for a given seed, so the bytes are the same on each
    // run.
    std::mt19937 random(7);
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) {
        std::string word;
        for (int n = 3 + int(random() % 8); n > 0; --n)
            word += char('a' + random() % 26);
        words.push_back(word + ' ');
    }
    Bytes out;
    while (out.size() < size) {
        const std::string& word = words[random() % words.size()];
        out.insert(out.end(), word.begin(), word.end());
    }
    // Whole words are appended, so the last one may overshoot; the cut gives the exact size, also
    // for 0.
    out.resize(size);
    return out;
}

// A 20 KB block of noise over and over: nearly all of its size is in
// references to the block before, which every piece needs its window for.
Bytes periodic(std::size_t size) {
    std::mt19937 random(5);
    // 20000 bytes is less than deflate's 32 KB window, so the previous block stays within reach of
    // a match.
    Bytes block(20000);
    for (auto& byte : block)
        byte = uint8_t(random());
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = block[i % block.size()];
    return out;
}

// Has next to no repeats, so deflate can hardly shrink it and the output may be larger than the
// input.
Bytes noise(std::size_t size) {
    std::mt19937 random(11);
    Bytes out(size);
    for (auto& byte : out)
        byte = uint8_t(random());
    return out;
}

Bytes zlibDefault(const Bytes& input) {
    // compressBound gives the worst case, so the buffer cannot be too small; compress2 then
    // replaces size with the real length.
    uLongf size = compressBound(uLong(input.size()));
    Bytes out(size);
    EXPECT_EQ(
        compress2(out.data(), &size, input.data(), uLong(input.size()), Z_DEFAULT_COMPRESSION),
        Z_OK);
    out.resize(size);
    return out;
}

// Inflates as a reader would, checking the header and the Adler-32 trailer.
Bytes inflateAll(const Bytes& stream, std::size_t expectedSize) {
    // The spare byte keeps the buffer non-empty for an expected size of 0, and lets a stream that
    // is one byte too long show as a wrong size.
    Bytes out(expectedSize + 1);
    uLongf size = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
    out.resize(size);
    return out;
}

class ParallelDeflateSizes : public ::testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(AroundPieceBorders, ParallelDeflateSizes,
                         ::testing::Values(0, 1, PIECE - 1, PIECE, PIECE + 1, 3 * PIECE + 12345));

TEST_P(ParallelDeflateSizes, InflatesToTheInputWithItsChecksum) {
    for (const Bytes& input : {repetitive(GetParam()), periodic(GetParam()), noise(GetParam())}) {
        const Bytes stream = ParallelDeflate::compress(input);
        // Two header bytes and four of Adler-32 are the least a stream can have, even for empty
        // input.
        ASSERT_GE(stream.size(), 6u);
        EXPECT_EQ(stream[0], 0x78);
        EXPECT_EQ(stream[1], 0x9C);
        EXPECT_EQ(inflateAll(stream, input.size()), input);
    }
}

TEST(ParallelDeflate, OnePieceIsExactlyZlibsOwnStream) {
    const Bytes input = repetitive(PIECE / 3);
    EXPECT_EQ(ParallelDeflate::compress(input), zlibDefault(input));
}

TEST(ParallelDeflate, ManyPiecesStayWithinOnePercentOfZlib) {
    // The input is nine full pieces and a short tenth. Noise would tell nothing here, as it has no
    // repeats to lose at a border.
    for (const Bytes& input : {repetitive(9 * PIECE + 777), periodic(9 * PIECE + 777)}) {
        const double ours = double(ParallelDeflate::compress(input).size());
        const double single = double(zlibDefault(input).size());
        EXPECT_LE(ours, single * 1.01) << ours << " bytes against " << single;
    }
}

TEST(ParallelDeflate, BytesDoNotDependOnTheThreadCount) {
    const Bytes input = repetitive(6 * PIECE + 99);
    Parallel::setThreadCount(1);
    const Bytes serial = ParallelDeflate::compress(input);
    Parallel::setThreadCount(3);
    const Bytes three = ParallelDeflate::compress(input);
    // Ending on 0 also keeps the counts 1 and 3 from carrying over into later tests in this
    // process.
    Parallel::setThreadCount(0);
    const Bytes all = ParallelDeflate::compress(input);
    EXPECT_EQ(three, serial);
    EXPECT_EQ(all, serial);
}

}  // namespace
