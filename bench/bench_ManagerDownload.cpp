// A 600 MB language file from a loopback server, streamed to a file as the
// language queue fetches one: the memory the process takes above its idle
// size at the peak, and the longest time the interface thread went without
// answering, while the file streams and when it ends.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "file/Manager.h"
#include "support/HttpTestServer.h"

namespace {

constexpr uint64_t FILE_SIZE = 600'000'000;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench_ManagerDownload";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or 0.
uint64_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kilobytes = 0;
    while (status >> key) {
        if (key == field + ":" && status >> kilobytes) return kilobytes * 1024;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// Starts the peak resident size afresh from the current one.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

void BM_DownloadLargeFile(benchmark::State& state) {
    app();
    HttpTestServer server;
    server.route("/eng.traineddata",
                 HttpTestServer::Route(variedBytes(1 << 20)).repeatedTo(FILE_SIZE));
    QTemporaryDir dir;
    const std::string target = dir.filePath("tessdata/eng.traineddata_temp").toStdString();

    double peakMegabytes = 0, streamStall = 0, endStall = 0;
    bool failed = false;
    for (auto _ : state) {
        const uint64_t idle = statusBytes("VmRSS");
        const bool peakReset = resetPeak();
        uint64_t sampledPeak = idle;

        // A tap stands for any event: the longest wait between two ticks
        // of a fast timer is the longest a tap would have waited.
        bool allReceived = false, over = false;
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double gap = double(clock.elapsed() - lastTick) / 1000;
            lastTick = clock.elapsed();
            (allReceived ? endStall : streamStall) =
                std::max(allReceived ? endStall : streamStall, gap);
            sampledPeak = std::max(sampledPeak, statusBytes("VmRSS"));
        });
        ticker.start();

        Manager::download_file(
            server.url("/eng.traineddata"), target, [&] { over = true; }, true,
            [&](const std::string& error) {
                state.SkipWithError(error.c_str());
                failed = over = true;
            },
            [&](uint32_t total) { allReceived = total == FILE_SIZE; });
        while (!over)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The ticks just after the end count for it.
        const qint64 end = clock.elapsed();
        while (clock.elapsed() < end + 200)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ticker.stop();

        const uint64_t peak = peakReset ? statusBytes("VmHWM") : sampledPeak;
        peakMegabytes = double(peak > idle ? peak - idle : 0) / 1e6;
        QFile::remove(QString::fromStdString(target));
    }
    if (failed) return;
    state.counters["peak_MB_above_idle"] = peakMegabytes;
    state.counters["longest_stall_streaming_s"] = streamStall;
    state.counters["longest_stall_at_end_s"] = endStall;
    state.SetBytesProcessed(int64_t(FILE_SIZE) * state.iterations());
}
BENCHMARK(BM_DownloadLargeFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
