// What a program load costs across the host interface: a 2 MB image programmed with "Fast Verify" into the
// simulated default chip (banks 0 and 1 of program flash), in 64 KB blocks as a program loader hands them
// over. Reported per load: wall time, host calls per 64 KB, bytes moved through ReadMemory/WriteMemory,
// target instructions executed, and the time a modelled debug probe would take for the same traffic (1 ms per
// host call plus 1 MB/s of data) with its ratio to the simulator's wall time.
#include <benchmark/benchmark.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdint>
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"

namespace {

constexpr uint32_t kImageSize = 2 * 1024 * 1024;
constexpr uint32_t kBlockSize = 64 * 1024;
constexpr uint32_t kImageAddress = 0x00080000;  // bank 0 sector 7 into bank 1
constexpr double kProbeSecondsPerCall = 0.001;
constexpr double kProbeBytesPerSecond = 1024.0 * 1024.0;

std::vector<uint8_t> Image() {
    std::vector<uint8_t> image(kImageSize);
    uint32_t state = 0x2545F491;
    for (uint8_t& byte : image) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return image;
}

void SetOptions(sim::SimHost& host) {
    const std::pair<const char*, const char*> options[] = {
        {"FlashVerboseMode", "0"},
        {"FlashDiagnostics", "0"},
        {"FlashVerifySetting", "Fast Verify"},
        {"FlashBlankCheckToggle", "0"},
        {"FlashEraseSelection", kNecessarySectorsOnly},
        {"FlashRangeToggle", "0"},
        {"FlashCrystalFreq", "16.0"},
        {"FlashProgramVerifyOnly", "0"},
    };
    for (const auto& option : options) {
        host.SetOption(option.first, option.second);
    }
}

void BM_ProgramLoadFastVerify(benchmark::State& state) {
    const std::vector<uint8_t> image = Image();
    sim::HostCounters counters;
    for (auto _ : state) {
        state.PauseTiming();
        sim::SimulatedDevice device(sim::LoadShippedChip(sim::DefaultChipName()));
        sim::SimHost host(device);
        SetOptions(host);
        FlashTolvaric flash(&host, "TV57 board", "XR4ISA", "");
        if (!flash.FlashAvailable()) {
            state.SkipWithError("the default chip is not available");
            return;
        }
        host.ResetCounters();
        state.ResumeTiming();
        for (uint32_t offset = 0; offset < kImageSize; offset += kBlockSize) {
            flash.WriteDataToFlash(image.data() + offset, kImageAddress + offset, kBlockSize, 0);
        }
        flash.NotifyEvent(3);
        counters = host.Counters();
    }
    const double calls = static_cast<double>(counters.TotalCalls());
    const double bytes = static_cast<double>(counters.ullBytesWritten + counters.ullBytesRead);
    const double probeSeconds = calls * kProbeSecondsPerCall + bytes / kProbeBytesPerSecond;
    state.counters["host_calls"] = calls;
    state.counters["calls_per_64KB"] = calls / (kImageSize / kBlockSize);
    state.counters["bytes_moved"] = bytes;
    state.counters["target_instr"] = static_cast<double>(counters.ullInstructions);
    state.counters["probe_model_s"] = probeSeconds;
    state.counters["probe_per_wall"] = benchmark::Counter(
        probeSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProgramLoadFastVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    xercesc::XMLPlatformUtils::Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xercesc::XMLPlatformUtils::Terminate();
    return 0;
}
