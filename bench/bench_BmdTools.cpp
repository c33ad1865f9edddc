#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "imaging/BmdTools.h"
#include "platform/Parallel.h"

#ifdef ORLAVINE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// A straightened A4 page from a 12-megapixel photo.
const Bitmap& page() {
    static const Bitmap b = [] {
        Bitmap p(4000, 5657, false);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                p.pixels[std::size_t(y) * p.width + x] =
                    0xFF000000u | uint32_t(x * 31 + y * 7) % 256 << 16 |
                    uint32_t(x ^ y) % 256 << 8 | uint32_t(x + 3 * y) % 256;
            }
        }
        return p;
    }();
    return b;
}

// The processing screen's margin: a seventieth of the width on each side.
constexpr int MARGIN = 4000 / 70;
constexpr double STRETCHED_HEIGHT = 5657.5;

#ifdef ORLAVINE_HAVE_OPENCV
const cv::Mat& pageMat() {
    static const cv::Mat m(page().height, page().width, CV_8UC4,
                           const_cast<uint32_t*>(page().pixels.data()));
    return m;
}
#endif

// One of our tools beside a baseline doing the same work. Every baseline
// makes a new output on each call, as each tool returns a new bitmap.
struct Case {
    std::string name;
    std::function<void()> ours;
    std::string baselineName;
    std::function<void()> baseline;
};

void registerCase(const Case& c) {
    const std::vector<int> threadCounts = benchSupport::threadCounts();
    // The baseline runs first so that our case can report its ratio to it.
    for (int threads : threadCounts) {
        const auto baseline = [c, threads](benchmark::State& s) {
#ifdef ORLAVINE_HAVE_OPENCV
            cv::setNumThreads(threads);
#endif
            benchSupport::timeBaseline(s, c.name, threads, c.baseline);
#ifdef ORLAVINE_HAVE_OPENCV
            cv::setNumThreads(-1);
#endif
        };
        benchmark::RegisterBenchmark((c.baselineName + "/" + c.name).c_str(), baseline)
            ->Arg(threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (int threads : threadCounts) {
        const auto ours = [c, threads](benchmark::State& s) {
            Parallel::setThreadCount(threads);
            benchSupport::timeAgainstBaseline(s, "x_baseline", c.name, threads, c.ours);
            Parallel::setThreadCount(0);
        };
        benchmark::RegisterBenchmark(c.name.c_str(), ours)
            ->Arg(threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

template <typename Tool>
std::function<void()> keep(Tool tool) {
    return [tool] { benchmark::DoNotOptimize(tool().pixels.data()); };
}

const bool registered = [] {
    // A whole height makes frontaliser's last step a same-size copy.
    registerCase({"RescaleXYSameSize", keep([] { return BmdTools::rescaleXY(page(), 4000, 5657); }),
                  "VectorCopy", [] {
                      std::vector<uint32_t> copy(page().pixels.begin(), page().pixels.end());
                      benchmark::DoNotOptimize(copy.data());
                  }});
#ifdef ORLAVINE_HAVE_OPENCV
    registerCase({"Rotate", keep([] { return BmdTools::rotate(page()); }), "OpenCV", [] {
                      cv::Mat out;
                      cv::rotate(pageMat(), out, cv::ROTATE_90_CLOCKWISE);
                      benchmark::DoNotOptimize(out.data);
                  }});
    registerCase(
        {"Crop", keep([] { return BmdTools::crop(page(), MARGIN, MARGIN, MARGIN, MARGIN); }),
         "OpenCV", [] {
             const cv::Mat& src = pageMat();
             const cv::Rect inside(MARGIN, MARGIN, src.cols - 2 * MARGIN, src.rows - 2 * MARGIN);
             const cv::Mat out = src(inside).clone();
             benchmark::DoNotOptimize(out.data);
         }});
    // frontaliser's last step: the same size, stretched by the fraction of a row.
    registerCase(
        {"RescaleXYStretch",
         keep([] { return BmdTools::rescaleXY(page(), 4000, STRETCHED_HEIGHT); }), "OpenCV", [] {
             const cv::Mat& src = pageMat();
             const cv::Matx23d scale(1, 0, 0, 0, STRETCHED_HEIGHT / src.rows, 0);
             cv::Mat out;
             cv::warpAffine(src, out, scale, src.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
             benchmark::DoNotOptimize(out.data);
         }});
    registerCase({"RescaleXYHalf", keep([] { return BmdTools::rescaleXY(page(), 2000, 2828.5); }),
                  "OpenCV", [] {
                      cv::Mat out;
                      cv::resize(pageMat(), out, cv::Size(2000, 2828), 0, 0, cv::INTER_LINEAR);
                      benchmark::DoNotOptimize(out.data);
                  }});
#endif
    return true;
}();

}  // namespace
