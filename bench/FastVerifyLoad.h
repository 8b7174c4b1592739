// The program load that the load benchmarks measure, whatever the target: a 2 MB image of pseudo-random bytes
// programmed with "Fast Verify" into banks 0 and 1 of the default chip's program flash, in 64 KB blocks as a
// program loader hands them over.
#pragma once

#include <benchmark/benchmark.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdint>
#include <utility>
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "hostkit/DebuggerHost.h"

namespace bench {

constexpr uint32_t kImageSize = 2 * 1024 * 1024;
constexpr uint32_t kBlockSize = 64 * 1024;
constexpr uint32_t kImageAddress = 0x00080000;  // bank 0 sector 7 into bank 1

inline std::vector<uint8_t> Image() {
    std::vector<uint8_t> image(kImageSize);
    uint32_t state = 0x2545F491;
    for (uint8_t& byte : image) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return image;
}

// The host's properties for the load: Fast Verify, only the sectors the image needs erased, quiet.
inline void SetOptions(hostkit::DebuggerHost& host) {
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

// The image handed over block by block, then the end of the load announced (event 3).
inline void LoadImage(FlashTolvaric& flash, const std::vector<uint8_t>& image) {
    for (uint32_t offset = 0; offset < kImageSize; offset += kBlockSize) {
        flash.WriteDataToFlash(image.data() + offset, kImageAddress + offset, kBlockSize, 0);
    }
    flash.NotifyEvent(3);
}

}  // namespace bench

// The benchmarks' main: the plug-in reads its configuration with Xerces, initialised once for the program.
#define TOLVARIC_BENCHMARK_MAIN()                \
    int main(int argc, char** argv) {            \
        xercesc::XMLPlatformUtils::Initialize(); \
        benchmark::Initialize(&argc, argv);      \
        benchmark::RunSpecifiedBenchmarks();     \
        benchmark::Shutdown();                   \
        xercesc::XMLPlatformUtils::Terminate();  \
        return 0;                                \
    }
