// What tolflash itself spends on a program load: the load benchmarks' 2 MB image as Intel HEX (16 data bytes
// a record) programmed with `tolflash program --fresh` into the simulated default chip, whole processes
// (start, configuration, image, load, state file), this build's tolflash and a reference build's in turn,
// each first every other time. The reference is the tolflash of another build tree, named by
// TOLFLASH_REFERENCE (bench/build-reference.sh builds one from a revision), as ReferencePairs.h runs them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FastVerifyLoad.h"
#include "IntelHexText.h"
#include "ReferencePairs.h"
#include "TempDirectory.h"

namespace {

const test_support::TempDirectory& Workspace() {
    static const test_support::TempDirectory directory;
    static const bool written =
        (directory.WriteFile("image.hex", bench::IntelHexText({{bench::kImageAddress, bench::Image()}})),
         true);
    static_cast<void>(written);
    return directory;
}

void BM_TolflashHexProgram(benchmark::State& state) {
    const char* reference = std::getenv("TOLFLASH_REFERENCE");
    if (reference == nullptr) {
        state.SkipWithError("TOLFLASH_REFERENCE names no reference tolflash (bench/build-reference.sh)");
        return;
    }
    static bench::Pairing pairing;
    const std::string& directory = Workspace().Path();
    bench::CompareWithReference(state, pairing, [&](bool isReference) {
        return bench::SecondsToRun(isReference ? reference : TOLFLASH_BINARY,
                                   {"program", directory + "image.hex", "--fresh", "--state",
                                    directory + (isReference ? "reference.state" : "ours.state"), "-q"});
    });
}

BENCHMARK(BM_TolflashHexProgram)->Apply(bench::FivePairs);

}  // namespace

TOLVARIC_BENCHMARK_MAIN()
