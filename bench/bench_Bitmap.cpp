#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "imaging/Homography.h"
#include "platform/Bitmap.h"
#include "platform/Parallel.h"

#ifdef ORLAVINE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

// The full-size operations on a 4000 x 3000 photo, each beside the nearest
// OpenCV call on the same pixels with the same thread count. The counter
// "ratio" is our time over OpenCV's.

namespace {

constexpr int W = 4000;
constexpr int H = 3000;

// Smooth shading with some noise, like a photographed page.
const Bitmap& photo() {
    static const Bitmap b = [] {
        Bitmap p(W, H, false);
        std::mt19937 rng(3);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint32_t v = uint32_t(60 + 150 * x / W + (rng() & 31));
                p.pixels[std::size_t(y) * W + x] =
                    0xFF000000u | (v << 16) | ((v ^ 17) << 8) | (v / 2);
            }
        }
        return p;
    }();
    return b;
}

const AffineMatrix SKEWED = {0.995, 0.0998, -0.0998, 0.995, 180.5, -150.25};
const Point2D QUAD[4] = {{310, 220}, {3720, 140}, {3860, 2900}, {180, 2760}};

#ifdef ORLAVINE_HAVE_OPENCV
cv::Mat asMat(const Bitmap& b) {
    return cv::Mat(b.height, b.width, CV_8UC4, const_cast<uint32_t*>(b.pixels.data()));
}

// Best of a few runs of an OpenCV call, in seconds.
template <typename Op>
double bestSeconds(Op op) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        op();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
#endif

// Runs ours under the framework's clock and sets the ratio against OpenCV.
template <typename Ours, typename Theirs>
void compare(benchmark::State& state, Ours ours, [[maybe_unused]] Theirs theirs) {
    const int threads = int(state.range(0));
    Parallel::setThreadCount(threads);
    double ourBest = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ours();
        ourBest = std::min(
            ourBest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
#ifdef ORLAVINE_HAVE_OPENCV
    cv::setNumThreads(threads);
    const double cvBest = bestSeconds(theirs);
    state.counters["ours_ms"] = ourBest * 1e3;
    state.counters["opencv_ms"] = cvBest * 1e3;
    state.counters["ratio"] = ourBest / cvBest;
#endif
    Parallel::setThreadCount(0);
}

void BM_BoxBlur3x3ThreePasses(benchmark::State& state) {
    Bitmap image = photo();
#ifdef ORLAVINE_HAVE_OPENCV
    cv::Mat a = asMat(photo()).clone(), b;
#endif
    compare(
        state, [&] { image.boxBlur(3, 3, 3); },
        [&] {
#ifdef ORLAVINE_HAVE_OPENCV
            for (int i = 0; i < 3; ++i) {
                cv::blur(a, b, {3, 3}, {-1, -1}, cv::BORDER_REPLICATE);
                cv::swap(a, b);
            }
#endif
        });
}

void BM_Convolve3x3(benchmark::State& state) {
    const Bitmap& image = photo();
    const std::array<double, 9> sobel = {1, 0, -1, 2, 0, -2, 1, 0, -1};
    compare(
        state, [&] { benchmark::DoNotOptimize(image.convolve3x3(sobel, 4, 128)); },
        [&] {
#ifdef ORLAVINE_HAVE_OPENCV
            // A new output each call, as convolve3x3 returns a new bitmap.
            cv::Mat out;
            const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 0, -1, 2, 0, -2, 1, 0, -1) / 4;
            cv::filter2D(asMat(image), out, -1, kernel, {-1, -1}, 128, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(out.data);
#endif
        });
}

void BM_DrawAffineSmoothed(benchmark::State& state) {
    const Bitmap& source = photo();
    Bitmap canvas(W, H, false, 0xFF000000u);
#ifdef ORLAVINE_HAVE_OPENCV
    cv::Mat dst(H, W, CV_8UC4, cv::Scalar::all(0));
#endif
    compare(
        state, [&] { canvas.draw(source, SKEWED, true); },
        [&] {
#ifdef ORLAVINE_HAVE_OPENCV
            const cv::Matx23d m(SKEWED.a, SKEWED.c, SKEWED.tx, SKEWED.b, SKEWED.d, SKEWED.ty);
            cv::warpAffine(asMat(source), dst, m, dst.size(), cv::INTER_LINEAR,
                           cv::BORDER_TRANSPARENT);
#endif
        });
}

void BM_DrawTrianglesPerspective(benchmark::State& state) {
    const Bitmap& texture = photo();
    Bitmap canvas(W, H, false, 0xFF000000u);
    // The page straightener's two triangles with their perspective weights.
    Homography shape;
    shape.setTransform(texture, QUAD[0], QUAD[1], QUAD[2], QUAD[3], W, H);
    const std::vector<double>& vertices = shape.vertices();
    const std::vector<int>& indices = shape.indices();
    const std::vector<double>& uvt = shape.uvt();
#ifdef ORLAVINE_HAVE_OPENCV
    cv::Mat dst(H, W, CV_8UC4, cv::Scalar::all(0));
#endif
    compare(
        state, [&] { canvas.drawTriangles(texture, vertices, indices, uvt, true); },
        [&] {
#ifdef ORLAVINE_HAVE_OPENCV
            const cv::Point2f from[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
            cv::Point2f to[4];
            for (int k = 0; k < 4; ++k)
                to[k] = cv::Point2f(float(QUAD[k].x), float(QUAD[k].y));
            // Maps the canvas to the photo, as our texture mapping does.
            const cv::Mat m = cv::getPerspectiveTransform(from, to);
            cv::warpPerspective(asMat(texture), dst, m, dst.size(),
                                cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
#endif
        });
}

// Threads: one, and six (the share of this machine a build may take).
BENCHMARK(BM_BoxBlur3x3ThreePasses)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convolve3x3)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawAffineSmoothed)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawTrianglesPerspective)
    ->Arg(1)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
