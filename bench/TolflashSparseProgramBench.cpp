// What a sparse image costs: blocks of 16 bytes, 64 bytes apart from the default chip's bank 0 sector 7 on
// (1,000 and 5,000 blocks), as Intel HEX, programmed with `tolflash program --fresh` and Fast Verify, whole
// processes, this build's tolflash and a reference build's (TOLFLASH_REFERENCE) in turn as ReferencePairs.h
// runs them: into tolflash's own simulated chip, and over a GDB link into tolsim answering each packet after
// 1 ms (the reference's tolsim: TOLSIM_REFERENCE, beside its tolflash in the tree build-reference.sh builds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FastVerifyLoad.h"
#include "IntelHexText.h"
#include "ReferencePairs.h"
#include "TempDirectory.h"

namespace {

constexpr uint32_t kBlockBytes = 16;
constexpr uint32_t kBlockDistance = 64;
// The chip tolsim serves, and its core as tolflash names it over a GDB link.
constexpr const char* kServedChip = "tv5701-r4be";
constexpr const char* kServedCore = "r4be";

std::string SparseImage(int64_t blocks) {
    std::vector<bench::HexBlock> image;
    for (int64_t i = 0; i < blocks; ++i) {
        std::vector<uint8_t> bytes(kBlockBytes);
        for (uint32_t b = 0; b < kBlockBytes; ++b) {
            bytes[b] = static_cast<uint8_t>(i * 7 + b);
        }
        image.push_back({bench::kImageAddress + static_cast<uint32_t>(i) * kBlockDistance, bytes});
    }
    return bench::IntelHexText(image);
}

// The image of `blocks` blocks, written once.
std::string ImageFile(const test_support::TempDirectory& directory, int64_t blocks) {
    const std::string name = "sparse" + std::to_string(blocks) + ".hex";
    static std::vector<std::string> written;
    if (std::find(written.begin(), written.end(), name) == written.end()) {
        directory.WriteFile(name, SparseImage(blocks));
        written.push_back(name);
    }
    return directory.Path() + name;
}

const test_support::TempDirectory& Workspace() {
    static const test_support::TempDirectory directory;
    return directory;
}

bool References(benchmark::State& state, bool overGdb) {
    if (std::getenv("TOLFLASH_REFERENCE") == nullptr ||
        (overGdb && std::getenv("TOLSIM_REFERENCE") == nullptr)) {
        state.SkipWithError(
            "TOLFLASH_REFERENCE (and for the GDB link TOLSIM_REFERENCE) name no reference build "
            "(bench/build-reference.sh)");
        return false;
    }
    return true;
}

void BM_SparseIntoSimulatedChip(benchmark::State& state) {
    if (!References(state, false)) {
        return;
    }
    static std::map<int64_t, bench::Pairing> pairings;
    const std::string image = ImageFile(Workspace(), state.range(0));
    bench::CompareWithReference(state, pairings[state.range(0)], [&](bool isReference) {
        return bench::SecondsToRun(
            isReference ? std::getenv("TOLFLASH_REFERENCE") : TOLFLASH_BINARY,
            {"program", image, "--fresh", "--state",
             Workspace().Path() + (isReference ? "reference.state" : "ours.state"), "-q"});
    });
}

// One load over a GDB link: a tolsim of the same build serving a fresh chip to one client.
double SecondsOverGdb(bool isReference, const std::string& image) {
    const std::string state = Workspace().Path() + "served.state";
    std::remove(state.c_str());
    test_support::BackgroundProcess server(isReference ? std::getenv("TOLSIM_REFERENCE") : TOLSIM_BINARY,
                                           {"--chip", kServedChip, "--state", state, "--gdb", "127.0.0.1:0",
                                            "--once", "--quiet", "--latency-ms", "1"});
    const std::string line = server.WaitForLine("listening on ");
    if (line.empty()) {
        return -1;
    }
    const double seconds = bench::SecondsToRun(
        isReference ? std::getenv("TOLFLASH_REFERENCE") : TOLFLASH_BINARY,
        {"program", image, "--gdb", line.substr(line.rfind(' ') + 1), "--core", kServedCore, "-q"});
    return server.Finish().exitCode == 0 ? seconds : -1;
}

void BM_SparseOverGdb(benchmark::State& state) {
    if (!References(state, true)) {
        return;
    }
    static std::map<int64_t, bench::Pairing> pairings;
    const std::string image = ImageFile(Workspace(), state.range(0));
    bench::CompareWithReference(state, pairings[state.range(0)],
                                [&](bool isReference) { return SecondsOverGdb(isReference, image); });
}

BENCHMARK(BM_SparseIntoSimulatedChip)->ArgName("blocks")->Arg(1000)->Arg(5000)->Apply(bench::FivePairs);
BENCHMARK(BM_SparseOverGdb)->ArgName("blocks")->Arg(1000)->Arg(5000)->Apply(bench::FivePairs);

}  // namespace

TOLVARIC_BENCHMARK_MAIN()
