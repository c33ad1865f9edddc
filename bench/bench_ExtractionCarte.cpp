#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "file/Trace.h"
#include "imaging/CannyEdge.h"
#include "imaging/ExtractionCarte.h"
#include "imaging/Ouf.h"
#include "platform/Deployment.h"
#include "platform/Parallel.h"
#include "support/SyntheticPhoto.h"  // the very photos that the tests check

#ifdef ORLAVINE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The two callers: the live scanner's 88 × 66 thumbnails on the worker's
// settings, and the corner-adjustment screen's 240-pixel-wide copy with pas 0.4.
struct Case {
    int w, h;
    double pas;
};
const Case CASES[] = {{88, 66, 0.6}, {240, 320, 0.4}};

// The log's cost is part of an extraction (fifteen appends); /dev/null keeps
// the disk out of the figures. Set before the first tick of the thread. The
// targets are single-threaded (these sizes stay on one thread anyway).
const bool setUp = [] {
    DeploymentSettings s = Deployment::current();
    s.trace_file = "/dev/null";
    Deployment::set(s);
    Parallel::setThreadCount(1);
    return true;
}();

struct Stages {
    Bitmap photo, stretched, blurred, edges;
    std::vector<double> angles;
    std::vector<Point3D> lines;
};

const Stages& stages(int index) {
    static std::vector<Stages> all = [] {
        std::vector<Stages> out;
        for (const Case& c : CASES) {
            Bitmap photo = syntheticPhoto(
                c.w, c.h, turnedRectangle({c.w / 2.0, c.h / 2.0}, 0.55 * c.w, 0.6 * c.h, 20));
            Bitmap stretched = photo;
            const auto [b0, b1] = ExtractionCarte::bornesHistogramme(stretched.histogram());
            ExtractionCarte::etirerContraste(stretched, b0, b1);
            Bitmap blurred = stretched;
            blurred.boxBlur(3, 3, 3);
            Bitmap grey = blurred;
            Bitmap edges = CannyEdge().traiteBitmap(grey, 5);
            std::vector<double> angles = ExtractionCarte::listeAngles(c.pas);
            std::vector<Point3D> lines = Ouf().apply(&edges, angles, 25, 10);
            out.push_back({photo, stretched, blurred, edges, angles, lines});
        }
        return out;
    }();
    return all[std::size_t(index)];
}

void label(benchmark::State& state) {
    const Case& c = CASES[state.range(0)];
    state.SetLabel(std::to_string(c.w) + "x" + std::to_string(c.h) + " pas " +
                   std::to_string(c.pas).substr(0, 3));
}

// The same extraction as the worker's: its settings, and the screen's pas.
void BM_extrairePoints(benchmark::State& state) {
    const Stages& s = stages(int(state.range(0)));
    ExtractionParams params;
    params.values = {{"pas", CASES[state.range(0)].pas}};
    Bitmap work = s.photo;
    std::size_t found = 0;
    for (auto _ : state) {
        work.pixels = s.photo.pixels;
        ExtractionCarte e;
        e.floux = 3;
        e.nb_lignes = 10;
        e.seuilBasOuf = 25;
        found = e.extrairePoints(work, &params).size();
        benchmark::DoNotOptimize(found);
    }
    if (found < 4) state.SkipWithError("no page found");
    label(state);
}

// Runs `stage` on a fresh copy of the stage's input each time; the copy is
// timed too, and BM_StageCopy gives its share.
template <typename Stage>
void onCopies(benchmark::State& state, Bitmap Stages::*input, Stage stage) {
    const Bitmap& source = stages(int(state.range(0))).*input;
    Bitmap work = source;
    for (auto _ : state) {
        work.pixels = source.pixels;
        stage(work);
        benchmark::DoNotOptimize(work.pixels.data());
    }
    label(state);
}

void BM_StageCopy(benchmark::State& state) {
    onCopies(state, &Stages::photo, [](Bitmap&) {});
}

void BM_StageStretch(benchmark::State& state) {
    onCopies(state, &Stages::photo, [](Bitmap& work) {
        const auto [b0, b1] = ExtractionCarte::bornesHistogramme(work.histogram());
        ExtractionCarte::etirerContraste(work, b0, b1);
    });
}

void BM_StageBlur(benchmark::State& state) {
    onCopies(state, &Stages::stretched, [](Bitmap& work) { work.boxBlur(3, 3, 3); });
}

void BM_StageEdgeMap(benchmark::State& state) {
    onCopies(state, &Stages::blurred, [](Bitmap& work) {
        benchmark::DoNotOptimize(CannyEdge().traiteBitmap(work, 5).pixels.data());
    });
}

// Voting dominates: one multiply-add and one rounding per white pixel and angle.
void BM_StageLineTransform(benchmark::State& state) {
    const Stages& s = stages(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Ouf().apply(&s.edges, s.angles, 25, 10).size());
    std::size_t white = 0;
    for (uint32_t p : s.edges.pixels)
        white += (p & 0xFF) > 25;
    const double votes = double(white * s.angles.size());
    state.counters["votes"] = votes;
    state.counters["per vote"] = benchmark::Counter(
        votes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    label(state);
}

void BM_StageQuadrilateralSearch(benchmark::State& state) {
    const Stages& s = stages(int(state.range(0)));
    for (auto _ : state) {
        const GroupesLignes g = ExtractionCarte::regrouper(s.lines);
        auto corners = ExtractionCarte::meilleurQuadrilatere(g, s.edges.width, s.edges.height);
        if (corners) ExtractionCarte::ordonnerCoins(*corners);
        std::vector<Point2D> h, v;
        for (const Point3D& l : g.lignes_horizontales)
            h.push_back(l.getPoint());
        for (const Point3D& l : g.lignes_verticales)
            v.push_back(l.getPoint());
        benchmark::DoNotOptimize(ExtractionCarte::detecterIntersections(h, v).size());
    }
    label(state);
}

// The search at its worst: range(0) lines in each group, all crossing
// inside the map, votes growing so that many combinations become the best.
// Its time grows with the fourth power of the line budget, which the
// extractor bounds.
void BM_SearchAtTheLineBudget(benchmark::State& state) {
    const int n = int(state.range(0));
    const int size = 4 * n + 10;
    GroupesLignes g;
    for (int i = 0; i < n; ++i) {
        Point3D h(0, 5 + 4 * i), v(90 * Ouf::constante, 5 + 4 * i);
        h.Z = v.Z = 100 + i;
        g.lignes_horizontales.push_back(h);
        g.lignes_verticales.push_back(v);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtractionCarte::meilleurQuadrilatere(g, size, size));
    state.SetLabel(std::to_string(n) + " lines per group");
}

// The debug log's share: an extraction writes fifteen ticks.
void BM_FifteenLogTicks(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 15; ++i)
            Trace::tick("bench");
    }
}

#ifdef ORLAVINE_HAVE_OPENCV
// Baseline for the voting: OpenCV's standard Hough transform on the same
// edge map with as many angles (it votes with integer tables, no pick rules).
void BM_OpenCVHoughLines(benchmark::State& state) {
    cv::setNumThreads(1);
    const Stages& s = stages(int(state.range(0)));
    cv::Mat edges(s.edges.height, s.edges.width, CV_8UC1);
    for (int i = 0; i < s.edges.width * s.edges.height; ++i)
        edges.data[i] = uint8_t(s.edges.pixels[i] & 0xFF);
    const double theta = CASES[state.range(0)].pas * CV_PI / 180;
    std::vector<cv::Vec2f> lines;
    for (auto _ : state) {
        cv::HoughLines(edges, lines, 1, theta, std::max(s.edges.width, s.edges.height) / 10);
        benchmark::DoNotOptimize(lines.data());
    }
    label(state);
}
BENCHMARK(BM_OpenCVHoughLines)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_extrairePoints)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageCopy)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageStretch)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageBlur)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageEdgeMap)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageLineTransform)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageQuadrilateralSearch)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchAtTheLineBudget)
    ->Arg(10)
    ->Arg(ExtractionCarte::MAX_NB_LIGNES)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FifteenLogTicks)->Unit(benchmark::kMicrosecond);

}  // namespace
