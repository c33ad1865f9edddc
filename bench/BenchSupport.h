#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Parallel.h"

// Timing shared by the benchmarks that set our code beside a baseline in the
// same run. A baseline is registered before the case it serves, records its
// seconds per call, and the case reports its own time as a ratio to them.

namespace benchSupport {

// Wall-clock seconds per iteration of body, over the state's loop.
template <typename Body>
double secondsPerCall(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / double(state.iterations());
}

// Seconds per call of each baseline of this run, by case and thread count.
inline std::map<std::pair<std::string, int>, double>& baselineSeconds() {
    static std::map<std::pair<std::string, int>, double> seconds;
    return seconds;
}

template <typename Body>
void timeBaseline(benchmark::State& state, const std::string& name, int threads, Body body) {
    baselineSeconds()[{name, threads}] = secondsPerCall(state, body);
}

// Times body and sets `counter` to its time over the baseline's, when the
// baseline ran.
template <typename Body>
void timeAgainstBaseline(benchmark::State& state, const std::string& counter,
                         const std::string& name, int threads, Body body) {
    const double seconds = secondsPerCall(state, body);
    const auto baseline = baselineSeconds().find({name, threads});
    if (baseline != baselineSeconds().end() && baseline->second > 0)
        state.counters[counter] = seconds / baseline->second;
}

// One thread, eight, and every thread of the machine, each once; called
// while registering, before any benchmark has changed the thread count.
inline std::vector<int> threadCounts() {
    std::vector<int> counts = {1, 8, Parallel::threadCount()};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

}  // namespace benchSupport
