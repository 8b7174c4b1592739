// Throughput of the flash signature over a 4 MB buffer next to memcpy of the same buffer, and their ratio,
// for both byte orders. Stepped one word after the other, the shift register is bound by the latency of one
// step; the signature therefore runs the register as eight interleaved lanes, and what limits it then is the
// number of vector shifts and exclusive ors per word (more for big-endian words, whose lanes work
// byte-swapped).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ScriptedHost.h"
#include "boundary/FlashTolvaric.h"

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

void BM_Memcpy(benchmark::State& state) {
    const std::vector<unsigned char>& source = Source();
    std::vector<unsigned char> target(kBufferSize);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kBufferSize);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_CalculatePSA(benchmark::State& state) {
    test_support::ScriptedHost host;
    FlashTolvaric device(&host, "Bench", "XR4ISA", "");
    device.m_bBigEndian = state.range(0) != 0;
    const std::vector<unsigned char>& source = Source();
    for (auto _ : state) {
        benchmark::DoNotOptimize(device.CalculatePSA(source.data(), static_cast<int32_t>(kBufferSize)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculatePSA)->Arg(0)->Arg(1)->ArgName("bigEndian")->Unit(benchmark::kMicrosecond);

// Keeps the real time per iteration of every run so that the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                m_seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        const auto memcpyTime = m_seconds.find("BM_Memcpy");
        if (memcpyTime == m_seconds.end()) {
            return;
        }
        for (const auto& [name, seconds] : m_seconds) {
            if (name != memcpyTime->first) {
                std::printf("%s: %.2f GB/s, %.2f x the time of memcpy (%.2f GB/s) over 4 MB\n", name.c_str(),
                            kBufferSize / seconds / 1e9, seconds / memcpyTime->second,
                            kBufferSize / memcpyTime->second / 1e9);
            }
        }
    }

  private:
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
