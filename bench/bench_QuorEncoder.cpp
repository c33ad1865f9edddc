/*
 * Builds one synthetic page, keeps it and its filtered rows in function-local statics, and times
 * three ways of packing them: zlib on one thread, the parallel deflate, and a whole one-page PDF.
 * The two deflate benchmarks read the same rows, so their stream sizes can be compared directly.
 * Whatever sets the thread count puts it back to 0 afterwards, because the setting outlives the
 * benchmark that made it.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "file/ParallelDeflate.h"
#include "file/PdfWriter.h"
#include "platform/Parallel.h"

namespace {

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 5657;

// A levelled page as the encoder receives it: paper near white with a little
// sensor noise, and lines of dark strokes standing in for text.
const Bitmap& page() {
    static const Bitmap bitmap = [] {
        Bitmap b(WIDTH, HEIGHT, false);
        // A fixed seed for the xorshift steps below gives the same pixels in every run, so stream
        // sizes stay comparable between runs.
        uint32_t noise = 2463534242u;
        for (int y = 0; y < HEIGHT; ++y) {
            const bool textLine = y > 300 && y < HEIGHT - 300 && (y % 90) < 40;
            for (int x = 0; x < WIDTH; ++x) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                uint32_t level = 250 + (noise & 3);
                // Strokes are blocks 6 pixels wide and 9 rows high, two inked out of every five
                // along a line; ink levels run from 30 to 45 against a paper of 250 to 253.
                if (textLine && x > 250 && x < WIDTH - 250 && ((x / 6) * 7 + y / 9) % 5 < 2)
                    level = 30 + (noise >> 28);
                const uint32_t tint = level > 3 ? level - 3 : 0;
                b.pixels[std::size_t(y) * WIDTH + x] =
                    0xFF000000u | level << 16 | level << 8 | tint;
            }
        }
        return b;
    }();
    return bitmap;
}

const std::vector<uint8_t>& rows() {
    static const std::vector<uint8_t> filtered = PdfWriter::filteredRows(page());
    return filtered;
}

std::size_t zlibSize() {
    static const std::size_t size = [] {
        // compress2 reads n as the room in the buffer and overwrites it with the length written;
        // compressBound makes that room enough for any input of this size.
        uLongf n = compressBound(uLong(rows().size()));
        std::vector<uint8_t> out(n);
        compress2(out.data(), &n, rows().data(), uLong(rows().size()), Z_DEFAULT_COMPRESSION);
        return std::size_t(n);
    }();
    return size;
}

void BM_ZlibSingleThread(benchmark::State& state) {
    const auto& input = rows();
    std::vector<uint8_t> out(compressBound(uLong(input.size())));
    for (auto _ : state) {
        // Set again on each pass, since the last call left the compressed length in it.
        uLongf n = uLongf(out.size());
        compress2(out.data(), &n, input.data(), uLong(input.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
        state.counters["stream_bytes"] = double(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * input.size()));
}

void BM_ParallelDeflate(benchmark::State& state) {
    const auto& input = rows();
    Parallel::setThreadCount(int(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state)
        size = ParallelDeflate::compress(input).size();
    Parallel::setThreadCount(0);
    state.counters["stream_bytes"] = double(size);
    // Above 1 means a larger stream than zlib's: 1.02 is 2 % more. The first call to zlibSize
    // compresses everything once, which is why it comes after the timed loop.
    state.counters["size_vs_zlib"] = double(size) / double(zlibSize());
    state.SetBytesProcessed(int64_t(state.iterations() * input.size()));
}

// The whole file: compositing, filtering, compression and layout.
void BM_PdfPage(benchmark::State& state) {
    const Bitmap& bitmap = page();
    Parallel::setThreadCount(int(state.range(0)));
    const PdfWriter::Info info{"producer", "creator", {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(PdfWriter::onePage(bitmap, info).size());
    Parallel::setThreadCount(0);
}

}  // namespace

BENCHMARK(BM_ZlibSingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ParallelDeflate)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfPage)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
