// Whole tolflash runs of this build and of a reference build (TOLFLASH_REFERENCE, built by
// bench/build-reference.sh) in turn, each first every other time, after one pair that warms the caches. Each
// repetition reports both wall times and their ratio; the aggregates give minimum, median and maximum.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BackgroundProcess.h"

namespace bench {

// Wall seconds of `program` with `arguments`; negative when it fails.
inline double SecondsToRun(const std::string& program, const std::vector<std::string>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    test_support::BackgroundProcess run(program, arguments);
    const int exitCode = run.Finish().exitCode;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return exitCode == 0 ? seconds : -1;
}

// One timed run of a build: given whether it is the reference, the wall seconds (negative: it failed).
using TimedRun = std::function<double(bool reference)>;

// What the repetitions of one benchmark share: whether it warmed up, which build goes first.
struct Pairing {
    bool bWarmedUp = false;
    int iRepetition = 0;
};

inline void CompareWithReference(benchmark::State& state, Pairing& pairing, const TimedRun& run) {
    const auto pair = [&](bool oursFirst) {
        const double first = run(!oursFirst);
        const double second = run(oursFirst);
        return oursFirst ? std::make_pair(first, second) : std::make_pair(second, first);
    };
    if (!pairing.bWarmedUp) {
        pair(true);
        pairing.bWarmedUp = true;
    }
    for (auto _ : state) {
        const auto [ours, theirs] = pair(pairing.iRepetition++ % 2 == 0);
        if (ours < 0 || theirs < 0) {
            state.SkipWithError(ours < 0 ? "this build's run failed" : "the reference run failed");
            return;
        }
        state.SetIterationTime(ours);
        state.counters["ours_ms"] = ours * 1000;
        state.counters["reference_ms"] = theirs * 1000;
        state.counters["ratio"] = ours / theirs;
    }
}

inline double Smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

inline double Largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// Five repetitions of one pair each, timed as the runs report, with minimum and maximum beside the median
// (for BENCHMARK(...)->Apply).
inline void FivePairs(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("min", Smallest)
        ->ComputeStatistics("max", Largest);
}

}  // namespace bench
