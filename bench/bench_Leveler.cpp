#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "imaging/BmdTools.h"
#include "imaging/Leveler.h"
#include "platform/Deployment.h"
#include "platform/Parallel.h"

namespace {

constexpr int W = 4000;
constexpr int H = 5657;

// A straightened A4 page lit from the top left, with lines of dark words.
const Bitmap& page() {
    static const Bitmap b = [] {
        Bitmap p(W, H, false);
        for (int y = 0; y < H; ++y) {
            const bool textRow = y % 140 > 90 && y > 200 && y < H - 200;
            for (int x = 0; x < W; ++x) {
                const double light = 1 - 0.25 * x / W - 0.15 * y / H;
                const bool ink = textRow && x > 200 && x < W - 300 && (x / 37) % 5 != 0;
                const int r = int((ink ? 40 : 238) * light);
                const int g = int((ink ? 40 : 230) * light);
                const int bl = int((ink ? 50 : 218) * light);
                p.pixels[std::size_t(y) * W + x] = 0xFF000000u | r << 16 | g << 8 | bl;
            }
        }
        return p;
    }();
    return b;
}

// The surface that apply scales back up: a tenth of the page each way.
const Bitmap& tenth() {
    static const Bitmap b(W / 10, H / 10, false, 0xFFD0C8C0);
    return b;
}

// One plain copy of the page's pixels plus one smoothed scaling to its size.
void BM_CopyPlusRescaleXY(benchmark::State& state) {
    const Bitmap& p = page();
    benchSupport::timeBaseline(state, "LevelerApply", Parallel::threadCount(), [&] {
        std::vector<uint32_t> copy(p.pixels.begin(), p.pixels.end());
        benchmark::DoNotOptimize(copy.data());
        Bitmap scaled = BmdTools::rescaleXY(tenth(), W, H);
        benchmark::DoNotOptimize(scaled.pixels.data());
    });
}
BENCHMARK(BM_CopyPlusRescaleXY)->Unit(benchmark::kMillisecond)->UseRealTime();

// The milliseconds that the debug log's ticks give each step of apply.
std::map<std::string, double> stepMillis(const std::filesystem::path& log) {
    std::map<std::string, double> steps;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        // A tick line: "T\t<name>\t<ms>" as JSON, tabs escaped.
        const std::size_t first = line.find("\\t");
        const std::size_t last = line.rfind("\\t");
        if (first == std::string::npos || first == last) continue;
        steps[line.substr(first + 2, last - first - 2)] +=
            std::stod(line.substr(last + 2, line.size() - last - 3));
    }
    return steps;
}

void BM_LevelerApply(benchmark::State& state) {
    const Bitmap& p = page();
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / "orlavine-bench-leveler.log";
    std::filesystem::remove(log);
    auto settings = Deployment::current();
    settings.trace_file = log.string();
    Deployment::set(settings);

    Leveler leveler;
    const auto apply = [&] {
        Bitmap out = leveler.apply(p);
        benchmark::DoNotOptimize(out.pixels.data());
    };
    benchSupport::timeAgainstBaseline(state, "x_baseline", "LevelerApply", Parallel::threadCount(),
                                      apply);
    if (!leveler.levelled()) state.SkipWithError("the page was not levelled");
    // Each step's share of the call; the first tick also holds the time
    // between calls, so it is left out.
    std::map<std::string, double> steps = stepMillis(log);
    steps.erase("image chargée");
    double total = 0;
    for (const auto& [name, ms] : steps)
        total += ms;
    for (const auto& [name, ms] : steps) {
        if (total > 0 && ms > 0) state.counters["%" + name] = 100 * ms / total;
    }
    std::filesystem::remove(log);
}
BENCHMARK(BM_LevelerApply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CellSampling(benchmark::State& state) {
    const Bitmap& p = page();
    const Leveler::Grid g = Leveler::grid(W, H);
    for (auto _ : state)
        benchmark::DoNotOptimize(Leveler::samples(p, g));
}
BENCHMARK(BM_CellSampling)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
