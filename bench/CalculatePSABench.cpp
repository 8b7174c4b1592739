// Throughput of the flash signature over a 4 MB buffer next to memcpy of the same buffer, and their ratio, in
// both byte orders: for every kernel this processor runs, and for CalculatePSA, which runs the fastest. Every
// iteration copies the buffer and then signs it, each timed on its own, so that the ratio compares the two on
// the same machine at the same moment (on a shared machine memcpy alone drifts by a fifth within a minute).
//
// Stepped one word after the other, the shift register is bound by the latency of one step. The lane kernels
// run it as eight interleaved lanes (the AVX2 one eight stretches of them side by side) and are bound by the
// vector instructions per word; the folding kernels compress the words and fold them by carry-less
// multiplication, and the 512-bit one is bound by how fast the processor reads memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ScriptedHost.h"
#include "boundary/FlashTolvaric.h"
#include "flash/SignatureKernels.h"

namespace {

constexpr size_t kBufferSize = 4 * 1024 * 1024;

const std::vector<unsigned char>& Source() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> filled(kBufferSize);
        std::mt19937 random(57);
        for (unsigned char& byte : filled) {
            byte = static_cast<unsigned char>(random());
        }
        return filled;
    }();
    return bytes;
}

// Runs sign(buffer) against memcpy of the buffer, as described above; the iteration time is the signature's.
template <typename Sign>
void AgainstMemcpy(benchmark::State& state, const Sign& sign) {
    using Clock = std::chrono::steady_clock;
    const std::vector<unsigned char>& source = Source();
    std::vector<unsigned char> target(kBufferSize);
    Clock::duration copying{};
    Clock::duration signing{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::memcpy(target.data(), source.data(), kBufferSize);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const Clock::time_point copied = Clock::now();
        benchmark::DoNotOptimize(sign(source.data()));
        const Clock::time_point signed_ = Clock::now();
        copying += copied - start;
        signing += signed_ - copied;
        state.SetIterationTime(std::chrono::duration<double>(signed_ - copied).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["memcpy_GBps"] =
        kBufferSize * iterations / std::chrono::duration<double>(copying).count() / 1e9;
    state.counters["x_memcpy"] =
        std::chrono::duration<double>(signing) / std::chrono::duration<double>(copying);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_CalculatePSA(benchmark::State& state) {
    test_support::ScriptedHost host;
    FlashTolvaric device(&host, "Bench", "XR4ISA", "");
    device.m_bBigEndian = state.range(0) != 0;
    AgainstMemcpy(state, [&device](const unsigned char* data) {
        return device.CalculatePSA(data, static_cast<int32_t>(kBufferSize));
    });
}

void BM_Kernel(benchmark::State& state, SignatureKernel kernel, bool bigEndian) {
    AgainstMemcpy(state, [kernel, bigEndian](const unsigned char* data) {
        return RunSignatureKernel(kernel, data, kBufferSize / 4, bigEndian);
    });
}

BENCHMARK(BM_CalculatePSA)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bigEndian")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void RegisterKernels() {
    for (const SignatureKernel kernel : SupportedSignatureKernels()) {
        for (const bool bigEndian : {false, true}) {
            const std::string name = std::string("BM_Kernel/") + SignatureKernelName(kernel) +
                                     "/bigEndian:" + (bigEndian ? "1" : "0");
            benchmark::RegisterBenchmark(name.c_str(), BM_Kernel, kernel, bigEndian)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// Prints each run's ratio once more after the table, one line each.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
                char line[200];
                std::snprintf(line, sizeof line,
                              "%s: %.2f GB/s, %.2f x the time of memcpy (%.2f GB/s) over 4 MB",
                              run.benchmark_name().c_str(), kBufferSize / seconds / 1e9,
                              run.counters.at("x_memcpy").value, run.counters.at("memcpy_GBps").value);
                m_lines.emplace_back(line);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        for (const std::string& line : m_lines) {
            std::printf("%s\n", line.c_str());
        }
    }

  private:
    std::vector<std::string> m_lines;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterKernels();
    std::printf("CalculatePSA runs the %s kernel\n", SignatureKernelName(FastestSignatureKernel()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
