// A production run over many boards: tolsim --count N simulated boards at --latency-ms 1, each given a
// 256 KiB image with its own serial number by one `tolflash program --targets` run (its input check, the
// serial numbers drawn, every board programmed and verified). Reported per board count: the whole run's wall
// time and its ratio to one board programmed alone (a plain `tolflash program --gdb` of the same image),
// measured in the same process (the goal: at most 1.3 for 8 boards).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "BackgroundProcess.h"
#include "TempDirectory.h"

namespace {

constexpr uint32_t kImageBytes = 256 * 1024;

// N boards served by one tolsim, and the targets file naming them.
class Boards {
  public:
    Boards(const test_support::TempDirectory& directory, unsigned count)
        : m_server(TOLSIM_BINARY,
                   {"--count", std::to_string(count), "--gdb", "127.0.0.1:0", "--state",
                    directory.Path() + "boards/b.state", "--fresh", "--quiet", "--latency-ms", "1"}) {
        std::ofstream targets(directory.Path() + "targets.toml");
        for (unsigned board = 1; board <= count; ++board) {
            const std::string line =
                m_server.WaitForLine("board " + std::to_string(board) + ": tolsim: chip");
            m_bStarted = m_bStarted && !line.empty();
            m_vAddresses.push_back(line.substr(line.rfind(' ') + 1));
            targets << "[[board]]\nname = \"b" << board << "\"\ngdb = \"" << m_vAddresses.back()
                    << "\"\ncore = \"r4be\"\n\n";
        }
    }
    bool Started() const { return m_bStarted; }
    const std::string& Address(unsigned board) const { return m_vAddresses.at(board - 1); }

  private:
    std::vector<std::string> m_vAddresses;
    test_support::BackgroundProcess m_server;
    bool m_bStarted = true;
};

// Seconds of one tolflash run; negative when it failed.
double TolflashRun(const std::vector<std::string>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    test_support::BackgroundProcess run(TOLFLASH_BINARY, arguments);
    const int exitCode = run.Finish().exitCode;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return exitCode == 0 ? seconds : -1;
}

// The whole production run over the boards of the targets file.
double ProductionRun(const test_support::TempDirectory& directory) {
    return TolflashRun({"program", directory.Path() + "image.bin", "--base", "0", "--targets",
                        directory.Path() + "targets.toml", "--serial", "0x3FFF8:u64le", "--serial-file",
                        directory.Path() + "serial.counter", "--no-skip-unchanged", "--quiet"});
}

void WriteImage(const test_support::TempDirectory& directory) {
    std::vector<char> image(kImageBytes);
    for (uint32_t i = 0; i < kImageBytes; ++i) {
        image[i] = static_cast<char>((i * 7 + 3) & 0x7F);
    }
    std::ofstream(directory.Path() + "image.bin", std::ios::binary).write(image.data(), image.size());
}

// One board programmed alone, without a targets file, measured once in this process, for the ratios.
double OneBoardSeconds() {
    static const double seconds = [] {
        test_support::TempDirectory directory;
        WriteImage(directory);
        const Boards boards(directory, 1);
        return boards.Started()
                   ? TolflashRun({"program", directory.Path() + "image.bin", "--base", "0", "--gdb",
                                  boards.Address(1), "--core", "r4be", "--serial", "0x3FFF8:u64le",
                                  "--serial-number", "1", "--no-skip-unchanged", "--quiet"})
                   : -1;
    }();
    return seconds;
}

void BM_ProductionRun(benchmark::State& state) {
    const auto count = static_cast<unsigned>(state.range(0));
    test_support::TempDirectory directory;
    WriteImage(directory);
    const Boards boards(directory, count);
    if (!boards.Started() || OneBoardSeconds() < 0) {
        state.SkipWithError("tolsim did not start, or the one-board run failed");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        seconds = ProductionRun(directory);
        if (seconds < 0) {
            state.SkipWithError("the production run failed");
            return;
        }
    }
    state.counters["run_ms"] = seconds * 1000;
    state.counters["one_board_ms"] = OneBoardSeconds() * 1000;
    state.counters["ratio_to_one_board"] = seconds / OneBoardSeconds();
}

BENCHMARK(BM_ProductionRun)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
