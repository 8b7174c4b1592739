// What a program load costs over the GDB remote protocol: the 2 MB "Fast Verify" load of SimProgramBench,
// made by the plug-in through DebuggerHost and GdbRemotePort to tolsim serving the same simulated chip, at
// --latency-ms 0 and 1 (a reply delay as a slow probe has). Reported per load: packets the client sent (each
// is answered by one) and by kind, the memory writes among them (X and M: the image data, with the algorithms
// and their parameters merged into the same writes), algorithm runs, the packets other than the writes per
// run, and wall time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "BackgroundProcess.h"
#include "CountingRelay.h"
#include "FastVerifyLoad.h"
#include "TempDirectory.h"
#include "boundary/FlashTolvaric.h"
#include "hostkit/DebuggerHost.h"
#include "remote/GdbRemotePort.h"
#include "remote/TcpStream.h"
#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"

namespace {

using namespace std::chrono_literals;

// The TCP stream, counting the client's packets by kind (the request's letters before its arguments).
class CountingStream : public remote::ByteStream {
  public:
    CountingStream(std::unique_ptr<remote::ByteStream> stream, std::map<std::string, uint64_t>& kinds)
        : m_stream(std::move(stream)), m_kinds(kinds) {}

    bool Write(std::string_view bytes) override {
        m_cutter.Feed(bytes, [&](std::string_view body) { ++m_kinds[bench::PacketKind(body)]; });
        return m_stream->Write(bytes);
    }
    remote::ReadResult Read(std::chrono::milliseconds timeout) override { return m_stream->Read(timeout); }
    const std::string& Peer() const override { return m_stream->Peer(); }

  private:
    std::unique_ptr<remote::ByteStream> m_stream;
    std::map<std::string, uint64_t>& m_kinds;
    bench::PacketCutter m_cutter;
};

// tolsim serving a fresh default chip to one client, at `latencyMs` per reply.
std::unique_ptr<test_support::BackgroundProcess> StartServer(const test_support::TempDirectory& directory,
                                                             int64_t latencyMs, std::string& address) {
    auto server = std::make_unique<test_support::BackgroundProcess>(
        TOLSIM_BINARY,
        std::vector<std::string>{"--chip", sim::DefaultChipName(), "--state", directory.Path() + "chip.state",
                                 "--gdb", "127.0.0.1:0", "--once", "--quiet", "--latency-ms",
                                 std::to_string(latencyMs)});
    const std::string line = server->WaitForLine("listening on ");
    address = line.substr(line.rfind(' ') + 1);
    return server;
}

void BM_GdbLoadFastVerify(benchmark::State& state) {
    const std::vector<uint8_t> image = bench::Image();
    const bool bigEndian = sim::LoadShippedChip(sim::DefaultChipName()).bBigEndian;
    remote::TrafficCounts traffic;
    uint64_t runs = 0;
    std::map<std::string, uint64_t> kinds;
    std::map<std::string, uint64_t> loadKinds;
    for (auto _ : state) {
        state.PauseTiming();
        test_support::TempDirectory directory;
        std::string address;
        const auto server = StartServer(directory, state.range(0), address);
        remote::GdbServerSettings settings = remote::PresetFor(remote::GdbServerKind::kGeneric);
        settings.bigEndian = bigEndian;
        // tolsim's breakpoints leave memory alone; as software breakpoints they would be taken out and put
        // back around every load of an algorithm over its exit breakpoint.
        settings.breakpoints = remote::BreakpointType::kHardware;
        remote::GdbRemotePort port(std::make_unique<CountingStream>(
                                       remote::ConnectTcp(*remote::ParseServerAddress(address), 5s), kinds),
                                   settings);
        hostkit::DebuggerHost host(port, sim::BuiltTreeDirectory());
        bench::SetOptions(host);
        FlashTolvaric flash(&host, "TV57 board", "XR4ISA", "");
        if (!flash.FlashAvailable()) {
            state.SkipWithError("the default chip is not available over the GDB server");
            return;
        }
        host.ResetCounters();
        kinds.clear();
        const remote::TrafficCounts before = port.Counts();
        state.ResumeTiming();
        bench::LoadImage(flash, image);
        host.Flush();
        state.PauseTiming();
        loadKinds = kinds;
        const remote::TrafficCounts after = port.Counts();
        traffic.ullPacketsSent = after.ullPacketsSent - before.ullPacketsSent;
        traffic.ullMemoryBytesWritten = after.ullMemoryBytesWritten - before.ullMemoryBytesWritten;
        runs = host.Counters().Calls("Run");
        state.ResumeTiming();
    }
    const double packets = static_cast<double>(traffic.ullPacketsSent);
    const double writes = static_cast<double>(loadKinds["X"] + loadKinds["M"]);
    state.counters["packets"] = packets;
    state.counters["write_packets"] = writes;
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["other_per_run"] = runs == 0 ? 0 : (packets - writes) / static_cast<double>(runs);
    state.counters["bytes_written"] = static_cast<double>(traffic.ullMemoryBytesWritten);
    for (const auto& [kind, count] : loadKinds) {
        state.counters["packets_" + kind] = static_cast<double>(count);
    }
}

BENCHMARK(BM_GdbLoadFastVerify)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("latency_ms")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

TOLVARIC_BENCHMARK_MAIN()
