/*
 * Times the path from a photo to a finished page, once with the app's own code and once with
 * OpenCV where that is built in. Each case has a synthetic photo, made on first use and shared by
 * both sides. Both functions work in two stages: three runs timed step by step, averaged into
 * "ms_" counters, then the whole path handed to a benchSupport helper for the main timing. The two
 * sides give their helpers the same case name and thread count.
 */
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "imaging/BmdTools.h"
#include "imaging/Leveler.h"
#include "interfaces/screens/PhotoTexture.h"
#include "interfaces/screens/TraitePhoto.h"
#include "platform/Parallel.h"
#include "support/SyntheticPhoto.h"

#ifdef ORLAVINE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

// The processing screen's work as the user waits for it, photo to finished
// page and its preview, step by step, beside the same steps done with OpenCV.

namespace {

struct Case {
    std::string name;
    int w, h;
    // In photo pixels, clockwise from the top left; openCV pairs them by index with the corners of
    // its target rectangle, so the order matters.
    std::vector<Point2D> corners;
};

// A page seen a little from the side, its top toward the photo's left edge
// as a phone held upright takes it; and an A4 page square-on whose full-size
// straightening would pass the 5000 rows frontaliser draws.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"Sample3264x2448", 3264, 2448, {{400, 250}, {2900, 220}, {2950, 2050}, {350, 2080}}},
        {"Photo4000x3000", 4000, 3000, {{500, 300}, {3550, 270}, {3600, 2700}, {450, 2730}}},
        {"TallA4_4000x3000", 4000, 3000, {{1000, 86}, {3000, 86}, {3000, 2914}, {1000, 2914}}},
    };
    return all;
}

const Bitmap& photo(const Case& c) {
    // Keyed by name alone, so two cases must not share one. Map entries stay where they are when
    // others are added, which keeps the returned references valid.
    static std::map<std::string, Bitmap> photos;
    auto found = photos.find(c.name);
    if (found == photos.end())
        found = photos.emplace(c.name, syntheticPhoto(c.w, c.h, c.corners)).first;
    return found->second;
}

// The preview's size on the 540 x 960 phone window: 90 % wide, 50 × h / w % high.
QSizeF previewSize(const Bitmap& page) {
    // 486 is 90 % of 540 and 480 is half of 960: a page of 2000 x 1000 gets 486 x 240.
    return {486, 480.0 * page.height / page.width};
}

void ours(benchmark::State& state, const Case& c) {
    const Bitmap& p = photo(c);
    Parallel::setThreadCount(0);
    // Each step once outside the loop, for the split.
    std::map<std::string, double> ms;
    // Adds the time of one step to its total and passes the result on to the next step. The digit
    // that starts each step's name keeps the sorted map in working order.
    const auto timed = [&](const std::string& step, auto body) {
        const auto start = std::chrono::steady_clock::now();
        auto out = body();
        ms[step] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        return out;
    };
    for (int run = 0; run < 3; ++run) {
        const Bitmap page =
            *timed("1_straighten", [&] { return TraitePhoto::straighten(p, c.corners); });
        // The margin cut from each side, rounded down: a page 2500 pixels wide loses 35.
        const int m = page.width / 70;
        const Bitmap cropped = timed("2_crop", [&] { return BmdTools::crop(page, m, m, m, m); });
        const Bitmap levelled = timed("3_level", [&] {
            // A new Leveler for each run, so no run starts from the state of another and its
            // construction counts in the step.
            Leveler leveler;
            return leveler.apply(cropped);
        });
        const Bitmap finie = timed("4_rotate", [&] { return BmdTools::rotate(levelled); });
        timed("5_preview", [&] { return PhotoTexture::make(finie, previewSize(finie)); });
    }
    for (const auto& [step, total] : ms)
        state.counters["ms_" + step] = total / 3;

    benchSupport::timeAgainstBaseline(state, "x_opencv", c.name, Parallel::threadCount(), [&] {
        const Bitmap finie = TraitePhoto::finish(*TraitePhoto::straighten(p, c.corners));
        const QImage preview = PhotoTexture::make(finie, previewSize(finie));
        benchmark::DoNotOptimize(preview.constBits());
    });
}

#ifdef ORLAVINE_HAVE_OPENCV
// warpPerspective to the same size, the same crop, a background-divide
// levelling with a box blur as wide as one of the Leveler's cells, and a
// quarter turn.
void openCV(benchmark::State& state, const Case& c) {
    // A negative count gives OpenCV its default number of threads; 0 would make it run
    // sequentially.
    cv::setNumThreads(-1);
    const Bitmap& p = photo(c);
    // Wraps the photo's pixels without copying them. The cast only satisfies the constructor: src
    // is read and never written, so the cached photo stays as it was.
    const cv::Mat src(p.height, p.width, CV_8UC4, const_cast<uint32_t*>(p.pixels.data()));
    // Used for its size alone, so that both sides produce a page of the same dimensions.
    const Bitmap reference = *TraitePhoto::straighten(p, c.corners);
    // Applied to the photo and its corners alike. A reference 2000 wide from a 4000 x 3000 photo
    // gives 0.5, and the corner (1000, 86) becomes (500, 43).
    const double scale = double(reference.width) / std::max(p.width, p.height);
    const cv::Point2f rect[4] = {{0, 0},
                                 {float(reference.width), 0},
                                 {float(reference.width), float(reference.height)},
                                 {0, float(reference.height)}};
    cv::Point2f quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {float(c.corners[i].x * scale), float(c.corners[i].y * scale)};
    // Goes from the page to the photo, hence WARP_INVERSE_MAP below: without that flag
    // warpPerspective would invert the matrix first.
    const cv::Mat toSource = cv::getPerspectiveTransform(rect, quad);
    const cv::Size size(reference.width, reference.height);
    const int m = reference.width / 70;

    std::map<std::string, double> ms;
    const auto run = [&](bool split) {
        auto t0 = std::chrono::steady_clock::now();
        // Charges a step with the time since the previous lap, so any work placed between two laps
        // counts for the later one. The resize is thus part of the straightening.
        const auto lap = [&](const std::string& step) {
            const auto now = std::chrono::steady_clock::now();
            if (split) ms[step] += std::chrono::duration<double, std::milli>(now - t0).count();
            t0 = now;
        };
        cv::Mat source = src;
        if (scale != 1) {
            cv::resize(src, source, cv::Size(), scale, scale, cv::INTER_LINEAR);
        }
        cv::Mat straight;
        cv::warpPerspective(source, straight, toSource, size,
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        lap("1_straighten");
        // Without clone this would be a view into straight, and the crop would copy no pixels.
        const cv::Mat cropped =
            straight(cv::Rect(m, m, size.width - 2 * m, size.height - 2 * m)).clone();
        lap("2_crop");
        cv::Mat background, levelled;
        const int k = cropped.cols / Leveler::RESOLUTION;
        cv::blur(cropped, background, cv::Size(k, k));
        // A pixel equal to its background becomes 255, and one half as bright about 128; the
        // opaque alpha stays 255.
        cv::divide(cropped, background, levelled, 255);
        lap("3_level");
        cv::Mat turned;
        cv::rotate(levelled, turned, cv::ROTATE_90_CLOCKWISE);
        lap("4_rotate");
        benchmark::DoNotOptimize(turned.data);
    };
    for (int i = 0; i < 3; ++i)
        run(true);
    for (const auto& [step, total] : ms)
        state.counters["ms_" + step] = total / 3;
    benchSupport::timeBaseline(state, c.name, Parallel::threadCount(), [&] { run(false); });
}
#endif

// The variable exists so that its initialiser registers the benchmarks before main runs. OpenCV's
// comes first in each case, and benchmarks run in the order they are registered.
const bool registered = [] {
    for (const Case& c : cases()) {
#ifdef ORLAVINE_HAVE_OPENCV
        benchmark::RegisterBenchmark(("OpenCVProcessing/" + c.name).c_str(), openCV, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#endif
        benchmark::RegisterBenchmark(("TraitePhoto/" + c.name).c_str(), ours, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
