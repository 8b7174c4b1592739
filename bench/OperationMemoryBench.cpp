// What a day's use leaves in memory: one device of the plug-in (loaded with dlopen, as a debugger host loads
// it, from TOLVARIC_PLUGIN or else this build's) over the simulated default chip runs blank checks and Fast
// Verify loads by turns, each of which initialises the device and so reads the PLL settings file again.
// Reported: the allocator's count (bytes in use) and the resident size after the first 100 operations and
// at the end, and their ratios. The simulator's CPU model frees its translated code in rounds, so its share
// of the count swings by about 10 MB however long the run is.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FastVerifyLoad.h"
#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"
#include "tolvaric/IFlashDevice2.h"

namespace {

constexpr int kWarmUp = 100;
constexpr uint32_t kImageAddress = 0x00008000;
constexpr uint32_t kImageSize = 256;

struct Memory {
    double allocated = 0;  // bytes the allocator has handed out and not had back
    double resident = 0;   // bytes of the process in memory
};

Memory Measure() {
    const struct mallinfo2 info = mallinfo2();
    long pages = 0;
    long residentPages = 0;
    std::ifstream("/proc/self/statm") >> pages >> residentPages;
    return {static_cast<double>(info.uordblks + info.hblkhd),
            static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE))};
}

void* OpenPlugin() {
    const char* path = std::getenv("TOLVARIC_PLUGIN");
    return dlopen(path != nullptr ? path : TOLVARIC_PLUGIN_BUILT, RTLD_NOW | RTLD_LOCAL);
}

// Options for quiet blank checks of one range and verify-only Fast Verify loads; every sector unselected.
void SetOptions(sim::SimHost& host, const sim::SimulatedDevice& device) {
    bench::SetOptions(host);
    host.SetOption("FlashResetOnConnect", "0");
    host.SetOption("FlashRangeAddr", "0x10000-0x100FF");
    host.SetOption("FlashEnableOTP", "1");
    host.SetOption("FlashAutoECCSetting", "0");
    host.SetOption("FlashTimeoutValue", "20");
    for (const sim::FlashAreaLayout& area : device.Chip().vFlash) {
        for (const sim::FlashSectorLayout& sector : area.vSectors) {
            host.SetOption(
                "FlashBank" + std::to_string(area.uiBank) + "Sector" + std::to_string(sector.uiNumber), "0");
        }
    }
}

// A blank check of the range or a verify-only load of the image, by turns; false when one fails.
bool Operation(IFlashDevice2& flash, sim::SimHost& host, const std::vector<uint8_t>& image, int index) {
    if (index % 2 == 0) {
        host.SetOption("FlashRangeToggle", "1");
        const bool passed = flash.PerformOperation("BlankCheck") == nullptr;
        host.SetOption("FlashRangeToggle", "0");
        return passed;
    }
    return flash.WriteData(image.data(), kImageAddress, kImageSize, 0) == nullptr &&
           flash.NotifyEvent(3) == nullptr;
}

void BM_OperationMemory(benchmark::State& state) {
    void* const library = OpenPlugin();
    const auto create = reinterpret_cast<decltype(&CreateFlashDevice2)>(
        library != nullptr ? dlsym(library, "CreateFlashDevice2") : nullptr);
    if (create == nullptr) {
        state.SkipWithError("the plug-in cannot be loaded (TOLVARIC_PLUGIN)");
        return;
    }
    const int operations = static_cast<int>(state.range(0));
    for (auto _ : state) {
        sim::SimulatedDevice device(sim::LoadShippedChip(sim::DefaultChipName()));
        sim::SimHost host(device);
        SetOptions(host, device);
        std::vector<uint8_t> image = bench::Image();
        image.resize(kImageSize);
        device.OverwriteFlash(kImageAddress, image.data(), image.size());
        host.SetOption("FlashProgramVerifyOnly", "1");
        IFlashDevice2* flash = nullptr;
        bool available = false;
        const char* names = nullptr;
        if (create("TV57 board", "XR4ISA", "", &host, &flash) != nullptr ||
            flash->FlashAvailable(&available, &names) != nullptr || !available) {
            state.SkipWithError("the default chip is not available");
            return;
        }
        Memory first;
        for (int i = 0; i < operations; ++i) {
            if (!Operation(*flash, host, image, i)) {
                state.SkipWithError(("operation " + std::to_string(i) + " failed").c_str());
                flash->Release();
                return;
            }
            if (i + 1 == kWarmUp) {
                first = Measure();
            }
        }
        const Memory last = Measure();
        flash->Release();
        state.counters["alloc_first_MB"] = first.allocated / 1e6;
        state.counters["alloc_last_MB"] = last.allocated / 1e6;
        state.counters["alloc_last_per_first"] = last.allocated / first.allocated;
        state.counters["rss_first_MB"] = first.resident / 1e6;
        state.counters["rss_last_MB"] = last.resident / 1e6;
        state.counters["rss_last_per_first"] = last.resident / first.resident;
        state.counters["bytes_per_op"] = (last.allocated - first.allocated) / (operations - kWarmUp);
    }
}

BENCHMARK(BM_OperationMemory)
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

TOLVARIC_BENCHMARK_MAIN()
