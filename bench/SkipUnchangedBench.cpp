// The second program load of an unchanged image: tolflash programs a 2 MB binary into a fresh simulated chip,
// then programs the same image again, where every sector is found unchanged by its signature and nothing is
// erased or programmed. Reported for each run (from tolflash's JSON result): wall time as tolflash measures
// its operation, host calls, sectors erased, bytes programmed, sectors unchanged.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BackgroundProcess.h"
#include "FastVerifyLoad.h"
#include "TempDirectory.h"

namespace {

nlohmann::json Program(const test_support::TempDirectory& directory, bool fresh) {
    std::vector<std::string> arguments = {
        "program", directory.Path() + "image.bin",  "--base", std::to_string(bench::kImageAddress),
        "--state", directory.Path() + "chip.state", "--json"};
    if (fresh) {
        arguments.push_back("--fresh");
    }
    test_support::BackgroundProcess run(TOLFLASH_BINARY, arguments);
    const test_support::ProcessEnd end = run.Finish();
    return end.exitCode == 0 ? nlohmann::json::parse(end.sOut) : nlohmann::json();
}

void Report(benchmark::State& state, const std::string& prefix, const nlohmann::json& result) {
    state.counters[prefix + "_ms"] = result.at("seconds").get<double>() * 1000;
    state.counters[prefix + "_host_calls"] = result.at("hostCalls").get<double>();
    state.counters[prefix + "_erased"] = result.at("erasedSectors").get<double>();
    state.counters[prefix + "_bytes"] = result.at("bytes").get<double>();
    state.counters[prefix + "_unchanged"] = result.at("unchangedSectors").get<double>();
}

void BM_ProgramTwice(benchmark::State& state) {
    test_support::TempDirectory directory;
    const std::vector<uint8_t> image = bench::Image();
    std::ofstream(directory.Path() + "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    nlohmann::json first;
    nlohmann::json second;
    for (auto _ : state) {
        first = Program(directory, true);
        second = Program(directory, false);
        if (first.is_null() || second.is_null()) {
            state.SkipWithError("a tolflash run failed");
            return;
        }
    }
    Report(state, "first", first);
    Report(state, "second", second);
}

BENCHMARK(BM_ProgramTwice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
