#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BenchSupport.h"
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

struct Case {
    std::string name;
    std::vector<Point2D> corners;
};

#ifdef ORLAVINE_HAVE_OPENCV
// The same projective map onto the same output size, bilinear, edges extended.
void openCVWarp(benchmark::State& state, const Case& c, int threads) {
    cv::setNumThreads(threads);
    const Bitmap& p = photo();
    const cv::Mat src(p.height, p.width, CV_8UC4, const_cast<uint32_t*>(p.pixels.data()));
    const auto side = [](Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const std::vector<Point2D>& q = c.corners;
    const double W = std::max(p.width, p.height);
    const double H = W / ((side(q[0], q[1]) + side(q[2], q[3])) / 2) *
                     ((side(q[0], q[3]) + side(q[2], q[1])) / 2);
    const cv::Point2f rect[4] = {{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}};
    cv::Point2f quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {float(q[i].x), float(q[i].y)};
    const cv::Mat toSource = cv::getPerspectiveTransform(rect, quad);
    // A new output each call, as frontaliser returns a new bitmap.
    benchSupport::timeBaseline(state, c.name, threads, [&] {
        cv::Mat out;
        cv::warpPerspective(src, out, toSource, cv::Size(int(W), int(H)),
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    });
    cv::setNumThreads(-1);
}
#endif

void frontaliser(benchmark::State& state, const Case& c, int threads) {
    Parallel::setThreadCount(threads);
    benchSupport::timeAgainstBaseline(state, "x_opencv", c.name, threads, [&] {
        auto page = ExtractionCarte::frontaliser(photo(), c.corners);
        benchmark::DoNotOptimize(page);
    });
    Parallel::setThreadCount(0);
}

const bool registered = [] {
    const Case cases[] = {
        // The page of the photo: 4000 x 4529.5, so the last step stretches.
        {"Page", CORNERS},
        // A keystone whose mean sides are both 2000: 4000 x 4000, no stretch.
        {"WholeHeight", {{1280, 540}, {2720, 540}, {3280, 2460}, {720, 2460}}},
    };
    const std::vector<int> threadCounts = benchSupport::threadCounts();
    for (const Case& c : cases) {
        // The baseline runs first so that frontaliser can report its ratio to it.
#ifdef ORLAVINE_HAVE_OPENCV
        for (int threads : threadCounts) {
            benchmark::RegisterBenchmark(("OpenCVWarpPerspective/" + c.name).c_str(), openCVWarp, c,
                                         threads)
                ->Arg(threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
#endif
        for (int threads : threadCounts) {
            benchmark::RegisterBenchmark(("Frontaliser/" + c.name).c_str(), frontaliser, c, threads)
                ->Arg(threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return true;
}();

}  // namespace
