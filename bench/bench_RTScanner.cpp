// The live scanner's loop as a user feels it, on the sample page photo served
// by the still camera: from the frame that sends the thumbnail to the outline
// drawn, with the real worker; and, split out, the interface thread's own
// work per frame and the detector alone on the worker's side.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <memory>

#include "Main.h"
#include "RTScanner.h"
#include "interfaces/screens/CameraScan.h"
#include "interfaces/widgets/TurnedContainer.h"
#include "platform/Camera.h"
#include "platform/Deployment.h"
#include "platform/FrameClock.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerManager.h"
#include "workers/WorkerMessages.h"

namespace {

using Clock = std::chrono::steady_clock;

// One app for the program: offscreen, a 540 x 960 phone, the still camera,
// the log out of the way, and the app's worker.
QApplication& app() {
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_RTScanner";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);
        DeploymentSettings s = Deployment::current();
        s.camera_still = "true";
        s.trace_file = "/dev/null";
        Deployment::set(s);
        Main::_stageWidth = 540;
        Main::_stageHeight = 960;
        Main::worker = std::make_unique<WorkerManager>(WorkerManager::rootClass<WorkerFullOps>());
        Main::worker->start();
        return a;
    }();
    return *instance;
}

// The camera screen with its first picture shown and a first outline drawn.
std::unique_ptr<CameraScan> cameraScreen() {
    app();
    auto screen = std::make_unique<CameraScan>();
    screen->resize(540, 960);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (screen->scanner->res.size() < 4 && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return screen;
}

void BM_FrameToOutline(benchmark::State& state) {
    std::unique_ptr<CameraScan> screen = cameraScreen();
    RTScanner* scanner = screen->scanner;
    for (auto _ : state) {
        // Untimed: the request of an earlier frame comes back first.
        while (scanner->working)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto start = Clock::now();
        FrameClock::instance().tick();
        // The answer's handler draws the outline before the scanner is idle again.
        while (scanner->working)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_FrameToOutline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The worker's share: the detector alone on the thumbnail the scanner sends.
void BM_DetectorOnThumbnail(benchmark::State& state) {
    std::unique_ptr<CameraScan> screen = cameraScreen();
    const nlohmann::json arguments = PixelBuffer::fromBitmap(screen->scanner->bd_mini);
    for (auto _ : state) {
        ExtractionCarte extractor = WorkerFullOps::newExtractor(true);
        benchmark::DoNotOptimize(WorkerFullOps::find_edges(extractor, arguments, [](double) {}));
    }
}
BENCHMARK(BM_DetectorOnThumbnail)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The interface thread's own work per frame, part by part and in all: the
// thumbnail drawn from the preview, its byte buffer, and the turned picture
// with its outline painted for a 540 x 960 window.
void BM_InterfaceFrame(benchmark::State& state) {
    std::unique_ptr<CameraScan> screen = cameraScreen();
    RTScanner* scanner = screen->scanner;
    auto* picture = screen->findChild<TurnedContainer*>("cameraPicture");
    QImage target(picture->size(), QImage::Format_ARGB32_Premultiplied);
    const int part = int(state.range(0));
    for (auto _ : state) {
        if (part == 0 || part == 1)
            scanner->camera->drawPreview(scanner->bd_mini, scanner->miniature_matrix, false);
        if (part == 0 || part == 2)
            benchmark::DoNotOptimize(PixelBuffer::fromBitmap(scanner->bd_mini));
        if (part == 0 || part == 3) {
            QPainter painter(&target);
            picture->render(&painter);
        }
    }
    static const char* const NAMES[] = {"all", "thumbnail", "buffer", "turned picture"};
    state.SetLabel(NAMES[part]);
}
BENCHMARK(BM_InterfaceFrame)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace
