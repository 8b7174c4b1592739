// How near a load over the GDB remote protocol comes to the fewest packets it could take: tolflash's program
// of a 2 MB image into tolsim over --gdb, the same image through gdb-proxy by GDB's own load, a sparse image
// of 500 small blocks, and a 3-byte patch into the programmed 2 MB with --keep-unwritten (the sector's other
// bytes read and programmed back with it), each with a counting relay between the host and tolsim. The floor
// is the image in full X packets at the PacketSize tolsim offers (one run of adjacent bytes after another)
// plus one round trip per algorithm run; reported per load are the packets by kind, the runs, the floor and
// the ratio of the packets to it (goals: at most 1.3 for the 2 MB loads, at most 2 for the sparse one). The
// patch's floor counts its 3 bytes only: its packets are mostly the sector read and programmed back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundProcess.h"
#include "CountingRelay.h"
#include "FastVerifyLoad.h"
#include "IntelHexText.h"
#include "TempDirectory.h"

namespace {

constexpr const char* kGdb = "/usr/bin/gdb-multiarch";
constexpr uint32_t kSparseBlocks = 500;
constexpr uint32_t kSparseBlockSize = 256;
constexpr uint32_t kSparseStride = 4096;
// What an X packet spends besides its data: the letter, an address and a length of up to 8 digits each,
// their separators, and the frame.
constexpr uint64_t kXOverhead = 24;

std::vector<bench::HexBlock> WholeImage() {
    return {{bench::kImageAddress, bench::Image()}};
}

// Three bytes into the middle of the 2 MB image's first sector.
std::vector<bench::HexBlock> Patch() {
    return {{bench::kImageAddress + 0x8001, {0x12, 0x34, 0x56}}};
}

std::vector<bench::HexBlock> SparseImage() {
    const std::vector<uint8_t> bytes = bench::Image();
    std::vector<bench::HexBlock> runs;
    for (uint32_t block = 0; block < kSparseBlocks; ++block) {
        const auto first = bytes.begin() + block * kSparseBlockSize;
        runs.push_back({bench::kImageAddress + block * kSparseStride,
                        std::vector<uint8_t>(first, first + kSparseBlockSize)});
    }
    return runs;
}

// The runs as an Intel HEX file, which both tolflash and GDB's load read.
void WriteHex(const std::vector<bench::HexBlock>& runs, const std::string& path) {
    std::ofstream(path) << bench::IntelHexText(runs);
}

// The fewest packets that carry the image: each run of adjacent bytes, escaped, in X packets of the size
// offered, and one round trip per algorithm run.
uint64_t Floor(const std::vector<bench::HexBlock>& runs, const bench::PacketTally& tally) {
    const uint64_t payload = tally.ullPacketSize - kXOverhead;
    uint64_t packets = tally.ullRuns;
    for (const bench::HexBlock& run : runs) {
        uint64_t escaped = 0;
        for (const uint8_t byte : run.vBytes) {
            escaped += (byte == '$' || byte == '#' || byte == '}' || byte == '*') ? 2 : 1;
        }
        packets += (escaped + payload - 1) / payload;
    }
    return packets;
}

std::unique_ptr<test_support::BackgroundProcess> StartTolsim(const test_support::TempDirectory& directory,
                                                             std::string& address) {
    auto server = std::make_unique<test_support::BackgroundProcess>(
        TOLSIM_BINARY,
        std::vector<std::string>{"--chip", "tv5701-r4be", "--state", directory.Path() + "chip.state",
                                 "--fresh", "--gdb", "127.0.0.1:0", "--quiet"});
    const std::string line = server->WaitForLine("listening on ");
    address = line.substr(line.rfind(' ') + 1);
    return server;
}

enum class Way { kProgram, kProxyLoad, kKeepUnwritten };

test_support::ProcessEnd Program(const std::string& relay, const std::string& image,
                                 const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {
        "program",           image,       "--gdb",   relay,  "--core", "r4be", "--verify-setting", "fast",
        "--erase-selection", "necessary", "--reset", "none", "--quiet"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return test_support::BackgroundProcess(TOLFLASH_BINARY, arguments).Finish();
}

// The load's command: tolflash program over the relay (with --keep-unwritten for the patch), or GDB's load
// through the proxy over it.
test_support::ProcessEnd Load(Way way, const std::string& relay, const std::string& image) {
    if (way != Way::kProxyLoad) {
        return Program(relay, image,
                       way == Way::kKeepUnwritten ? std::vector<std::string>{"--keep-unwritten"}
                                                  : std::vector<std::string>{});
    }
    return test_support::BackgroundProcess(
               kGdb, {"-batch", "-nx", "-ex",
                      std::string("target remote | ") + TOLFLASH_BINARY + " gdb-proxy --stdio --gdb " +
                          relay + " --core r4be --verify-setting fast",
                      "-ex", "load " + image})
        .Finish();
}

void BM_GdbPacketFloor(benchmark::State& state, Way way, std::vector<bench::HexBlock> (*image)()) {
    if (way == Way::kProxyLoad && access(kGdb, X_OK) != 0) {
        state.SkipWithError("gdb-multiarch is not installed");
        return;
    }
    const std::vector<bench::HexBlock> runs = image();
    bench::PacketTally tally;
    for (auto _ : state) {
        state.PauseTiming();
        test_support::TempDirectory directory;
        WriteHex(runs, directory.Path() + "image.hex");
        std::string address;
        const auto tolsim = StartTolsim(directory, address);
        bench::CountingRelay relay(address);
        if (way == Way::kKeepUnwritten) {
            WriteHex(WholeImage(), directory.Path() + "whole.hex");
            Program(relay.Address(), directory.Path() + "whole.hex");
            relay.Clear();
        }
        state.ResumeTiming();
        const test_support::ProcessEnd end = Load(way, relay.Address(), directory.Path() + "image.hex");
        state.PauseTiming();
        if (end.exitCode != 0 || end.sErr.find("Error") != std::string::npos) {
            state.SkipWithError(("the load failed: " + end.sOut + end.sErr).c_str());
            return;
        }
        tally = relay.Tally();
        state.ResumeTiming();
    }
    const uint64_t floor = Floor(runs, tally);
    state.counters["packets"] = static_cast<double>(tally.ullPackets);
    state.counters["runs"] = static_cast<double>(tally.ullRuns);
    state.counters["floor"] = static_cast<double>(floor);
    state.counters["ratio"] = static_cast<double>(tally.ullPackets) / static_cast<double>(floor);
    for (const auto& [kind, count] : tally.kinds) {
        state.counters["packets_" + kind] = static_cast<double>(count);
    }
}

BENCHMARK_CAPTURE(BM_GdbPacketFloor, program_2MB, Way::kProgram, WholeImage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GdbPacketFloor, proxy_load_2MB, Way::kProxyLoad, WholeImage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GdbPacketFloor, program_sparse_500_blocks, Way::kProgram, SparseImage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GdbPacketFloor, keep_unwritten_patch_3_bytes, Way::kKeepUnwritten, Patch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

TOLVARIC_BENCHMARK_MAIN()
