// What tolflash itself spends on a program load: the load benchmarks' 2 MB image as Intel HEX (16 data bytes
// a record) programmed with `tolflash program --fresh` into the simulated default chip, whole processes
// (start, configuration, image, load, state file), this build's tolflash and a reference build's in turn,
// each first every other time. The reference is the tolflash of another build tree, named by
// TOLFLASH_REFERENCE (bench/build-reference.sh builds one from a revision). Each repetition reports both wall
// times and their ratio; the aggregates give minimum, median and maximum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BackgroundProcess.h"
#include "FastVerifyLoad.h"
#include "TempDirectory.h"

namespace {

constexpr size_t kRecordBytes = 16;

std::string HexRecord(uint8_t type, uint16_t address, const uint8_t* data, size_t count) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(count), static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address), type};
    bytes.insert(bytes.end(), data, data + count);
    uint8_t sum = 0;
    for (const uint8_t byte : bytes) {
        sum = static_cast<uint8_t>(sum + byte);
    }
    bytes.push_back(static_cast<uint8_t>(0x100 - sum));
    std::string line = ":";
    for (const uint8_t byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        line += digits;
    }
    return line + "\n";
}

// An extended linear address record before each 64 KiB, the data records, the end-of-file record.
std::string HexImage() {
    const std::vector<uint8_t> image = bench::Image();
    std::string text;
    uint32_t upper = ~0u;
    for (size_t offset = 0; offset < image.size(); offset += kRecordBytes) {
        const auto address = static_cast<uint32_t>(bench::kImageAddress + offset);
        if (address >> 16 != upper) {
            upper = address >> 16;
            const uint8_t base[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            text += HexRecord(4, 0, base, sizeof base);
        }
        text += HexRecord(0, static_cast<uint16_t>(address), &image[offset], kRecordBytes);
    }
    return text + HexRecord(1, 0, nullptr, 0);
}

const test_support::TempDirectory& Workspace() {
    static const test_support::TempDirectory directory;
    static const bool written = (directory.WriteFile("image.hex", HexImage()), true);
    static_cast<void>(written);
    return directory;
}

// Wall seconds of one program load; negative when tolflash fails.
double SecondsToProgram(const std::string& tolflash, const std::string& stateFile) {
    const std::string& directory = Workspace().Path();
    const auto start = std::chrono::steady_clock::now();
    test_support::BackgroundProcess run(
        tolflash, {"program", directory + "image.hex", "--fresh", "--state", directory + stateFile, "-q"});
    const int exitCode = run.Finish().exitCode;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return exitCode == 0 ? seconds : -1;
}

void BM_TolflashHexProgram(benchmark::State& state) {
    const char* reference = std::getenv("TOLFLASH_REFERENCE");
    if (reference == nullptr) {
        state.SkipWithError("TOLFLASH_REFERENCE names no reference tolflash (bench/build-reference.sh)");
        return;
    }
    static bool warmedUp = false;
    static int repetition = 0;
    const auto pair = [&](bool oursFirst) {
        double ours = 0;
        double theirs = 0;
        if (oursFirst) {
            ours = SecondsToProgram(TOLFLASH_BINARY, "ours.state");
            theirs = SecondsToProgram(reference, "reference.state");
        } else {
            theirs = SecondsToProgram(reference, "reference.state");
            ours = SecondsToProgram(TOLFLASH_BINARY, "ours.state");
        }
        return std::make_pair(ours, theirs);
    };
    if (!warmedUp) {
        pair(true);
        warmedUp = true;
    }
    for (auto _ : state) {
        const auto [ours, theirs] = pair(repetition++ % 2 == 0);
        if (ours < 0 || theirs < 0) {
            state.SkipWithError(ours < 0 ? "this build's tolflash failed" : "the reference tolflash failed");
            return;
        }
        state.SetIterationTime(ours);
        state.counters["ours_ms"] = ours * 1000;
        state.counters["reference_ms"] = theirs * 1000;
        state.counters["ratio"] = ours / theirs;
    }
}

double Smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double Largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

BENCHMARK(BM_TolflashHexProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", Smallest)
    ->ComputeStatistics("max", Largest);

}  // namespace

TOLVARIC_BENCHMARK_MAIN()
