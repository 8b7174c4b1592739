// What a program load costs across the host interface: a 2 MB image programmed with "Fast Verify" into the
// simulated default chip (banks 0 and 1 of program flash), in 64 KB blocks as a program loader hands them
// over. Reported per load: wall time, host calls per 64 KB, bytes moved through ReadMemory/WriteMemory,
// target instructions executed, and the time a modelled debug probe would take for the same traffic (1 ms per
// host call plus 1 MB/s of data) with its ratio to the simulator's wall time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "FastVerifyLoad.h"
#include "boundary/FlashTolvaric.h"
#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"

namespace {

constexpr double kProbeSecondsPerCall = 0.001;
constexpr double kProbeBytesPerSecond = 1024.0 * 1024.0;

void BM_ProgramLoadFastVerify(benchmark::State& state) {
    const std::vector<uint8_t> image = bench::Image();
    sim::HostCounters counters;
    for (auto _ : state) {
        state.PauseTiming();
        sim::SimulatedDevice device(sim::LoadShippedChip(sim::DefaultChipName()));
        sim::SimHost host(device);
        bench::SetOptions(host);
        FlashTolvaric flash(&host, "TV57 board", "XR4ISA", "");
        if (!flash.FlashAvailable()) {
            state.SkipWithError("the default chip is not available");
            return;
        }
        host.ResetCounters();
        state.ResumeTiming();
        bench::LoadImage(flash, image);
        counters = host.Counters();
    }
    const double calls = static_cast<double>(counters.TotalCalls());
    const double bytes = static_cast<double>(counters.ullBytesWritten + counters.ullBytesRead);
    const double probeSeconds = calls * kProbeSecondsPerCall + bytes / kProbeBytesPerSecond;
    state.counters["host_calls"] = calls;
    state.counters["calls_per_64KB"] = calls / (bench::kImageSize / bench::kBlockSize);
    state.counters["bytes_moved"] = bytes;
    state.counters["target_instr"] = static_cast<double>(counters.ullInstructions);
    state.counters["probe_model_s"] = probeSeconds;
    state.counters["probe_per_wall"] = benchmark::Counter(
        probeSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProgramLoadFastVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

TOLVARIC_BENCHMARK_MAIN()
