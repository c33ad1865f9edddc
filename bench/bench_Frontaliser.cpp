#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <vector>

#include "imaging/ExtractionCarte.h"
#include "platform/Parallel.h"

#ifdef ORLAVINE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const std::vector<Point2D> CORNERS = {{1000, 450}, {3000, 420}, {3150, 2850}, {850, 2880}};

// Whether (x, y) lies inside the clockwise quadrilateral of CORNERS.
bool onPage(double x, double y) {
    for (int i = 0; i < 4; ++i) {
        const Point2D a = CORNERS[i], b = CORNERS[(i + 1) % 4];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
    }
    return true;
}

// A 12-megapixel landscape photo of a lined page on a dark desk, seen from
// slightly above and to the side, as the processing screen gets it.
const Bitmap& photo() {
    static const Bitmap b = [] {
        Bitmap p(4000, 3000, false);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const uint32_t grain = uint32_t(x * 13 + y * 29) % 16;
                const bool ink = y % 90 > 70 && (x / 41) % 6 != 0;
                const uint32_t paper = ink ? 60 : 225 - uint32_t(x / 100);
                const uint32_t level = onPage(x + 0.5, y + 0.5) ? paper : 50 + grain;
                p.pixels[std::size_t(y) * p.width + x] =
                    0xFF000000u | level << 16 | (level - 5) << 8 | (level - 12);
            }
        }
        return p;
    }();
    return b;
}

// Seconds per call of each baseline by thread count, for the ratio counter.
std::map<int, double>& baselineSeconds() {
    static std::map<int, double> seconds;
    return seconds;
}

template <typename Body>
double secondsPerCall(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / double(state.iterations());
}

#ifdef ORLAVINE_HAVE_OPENCV
void BM_OpenCVWarpPerspective(benchmark::State& state) {
    const int threads = int(state.range(0));
    cv::setNumThreads(threads);
    const Bitmap& p = photo();
    const cv::Mat src(p.height, p.width, CV_8UC4, const_cast<uint32_t*>(p.pixels.data()));
    const auto side = [](Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const double W = 4000;
    const double H = W / ((side(CORNERS[0], CORNERS[1]) + side(CORNERS[2], CORNERS[3])) / 2) *
                     ((side(CORNERS[0], CORNERS[3]) + side(CORNERS[2], CORNERS[1])) / 2);
    const cv::Point2f rect[4] = {{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}};
    cv::Point2f quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {float(CORNERS[i].x), float(CORNERS[i].y)};
    const cv::Mat toSource = cv::getPerspectiveTransform(rect, quad);
    // A new output each call, as frontaliser returns a new bitmap.
    baselineSeconds()[threads] = secondsPerCall(state, [&] {
        cv::Mat out;
        cv::warpPerspective(src, out, toSource, cv::Size(int(W), int(H)),
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    });
    cv::setNumThreads(-1);
}
BENCHMARK(BM_OpenCVWarpPerspective)
    ->Arg(1)
    ->Arg(Parallel::threadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

void BM_Frontaliser(benchmark::State& state) {
    const int threads = int(state.range(0));
    Parallel::setThreadCount(threads);
    const double seconds = secondsPerCall(state, [] {
        auto page = ExtractionCarte::frontaliser(photo(), CORNERS);
        benchmark::DoNotOptimize(page);
    });
    Parallel::setThreadCount(0);
    if (baselineSeconds().count(threads)) {
        state.counters["x_opencv"] = seconds / baselineSeconds()[threads];
    }
}
BENCHMARK(BM_Frontaliser)
    ->Arg(1)
    ->Arg(Parallel::threadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
