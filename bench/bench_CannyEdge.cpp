#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "imaging/CannyEdge.h"

namespace {

// A light page, turned a little, on a darker table, with some noise and the
// extractor's blur: what the edge map sees in the worker.
Bitmap pagePhoto(int w, int h) {
    Bitmap b(w, h, false);
    std::mt19937 rng(5);
    const double angle = 0.12, cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double u = std::cos(angle) * (x - cx) + std::sin(angle) * (y - cy);
            const double v = -std::sin(angle) * (x - cx) + std::cos(angle) * (y - cy);
            const bool page = std::abs(u) < w * 0.35 && std::abs(v) < h * 0.4;
            const uint32_t level = (page ? 210 : 70) + (rng() % 24);
            b.setPixel32(x, y, 0xFF000000u | level << 16 | level << 8 | (level - 10));
        }
    }
    b.boxBlur(3, 3, 3);
    return b;
}

void BM_TraiteBitmap(benchmark::State& state) {
    const Bitmap photo = pagePhoto(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // The call alters its input, so each run gets a fresh copy, as the extractor's caller does.
        Bitmap image = photo;
        CannyEdge canny;
        benchmark::DoNotOptimize(canny.traiteBitmap(image, 5));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// The corner screen's thumbnail size and the live scanner's preview, turned.
BENCHMARK(BM_TraiteBitmap)->Args({88, 66})->Args({240, 320})->Unit(benchmark::kMicrosecond);

}  // namespace
