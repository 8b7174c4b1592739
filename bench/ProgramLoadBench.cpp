// A 4 MB program load through the write path on the scripted host, with 64 KB programming chunks: host calls
// and bytes written per chunk, the library's own CPU time per MB (time spent inside host calls taken out),
// and the library's peak heap, for each verify setting.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "FakeAlgorithms.h"
#include "ScriptedHost.h"
#include "boundary/FlashTolvaric.h"

namespace {

// --- Heap accounting: every allocation carries a header with its size and whether the library made it
// --------

struct HeapCounters {
    bool bInHost = false;
    int64_t iLibraryBytes = 0;
    // High-water mark of iLibraryBytes. It only rises in Allocate; BM_ProgramLoad lowers it to the
    // current live count before each load, so that one load's peak does not carry into the next.
    int64_t iLibraryPeak = 0;
};

// The counters sit in a function-local static because operator new can run during the static
// initialisation of other translation units. The struct must not allocate anything itself, or
// reaching it from Allocate would recurse.
HeapCounters& Heap() {
    static HeapCounters counters;
    return counters;
}

// The alignas pads the header to a multiple of the strictest fundamental alignment, so the address
// just after it is aligned as well as malloc's own result. With an 8-byte size_t and a 16-byte
// max_align_t, the 9 bytes of members take 16.
struct alignas(std::max_align_t) AllocationHeader {
    size_t uiSize;
    bool bLibrary;
};

// Backs every operator new below. The memory must come from malloc, since a new expression here
// would call back into this function.
void* Allocate(size_t size) {
    auto* header = static_cast<AllocationHeader*>(std::malloc(sizeof(AllocationHeader) + size));
    // A plain operator new may not return null, so failure has to surface as std::bad_alloc.
    if (header == nullptr) {
        throw std::bad_alloc();
    }
    HeapCounters& heap = Heap();
    header->uiSize = size;
    // The owner is fixed when the block is made and stored with it, because the block may be
    // released while the flag has the other value.
    header->bLibrary = !heap.bInHost;
    if (header->bLibrary) {
        // Counts the size asked for, leaving out the header and malloc's own overhead.
        heap.iLibraryBytes += static_cast<int64_t>(size);
        heap.iLibraryPeak = std::max(heap.iLibraryPeak, heap.iLibraryBytes);
    }
    return header + 1;
}

// Takes only pointers that Allocate returned, as it steps back one header to find the start of the
// malloc block. Null is accepted because deleting null is legal.
void Free(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto* header = static_cast<AllocationHeader*>(pointer) - 1;
    // Decided by the stored flag and not by bInHost: a host block released by the library leaves
    // the count alone, and a library block released inside a host call is still subtracted.
    if (header->bLibrary) {
        Heap().iLibraryBytes -= static_cast<int64_t>(header->uiSize);
    }
    std::free(header);
}

}  // namespace

// These replacements hold for the whole program, so new and delete must be replaced together: Free
// would read a header that the default operator new never wrote. The overloads for over-aligned
// types are not replaced and stay uncounted.
void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* pointer) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer) noexcept {
    Free(pointer);
}
// The size argument is ignored, since the header already records it.
void operator delete(void* pointer, size_t) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    Free(pointer);
}

namespace {

using Clock = std::chrono::steady_clock;

// Forwards every call to the scripted host, counting calls and the time spent inside the host; allocations
// made there are the host's, not the library's.
class MeasuringHost : public IFlashHost {
  public:
    // Keeps a reference, so the scripted host must outlive this object.
    explicit MeasuringHost(test_support::ScriptedHost& host) : m_host(host) {}

    // Both totals run from construction and are never reset; a caller measures a span by
    // subtracting an earlier reading.
    size_t Calls() const { return m_calls; }
    double HostSeconds() const { return m_hostSeconds; }

    const char* GetProperty(const char* n) override {
        return Timed([&] { return m_host.GetProperty(n); });
    }
    const char* SetProperty(const char* n, const char* v) override {
        return Timed([&] { return m_host.SetProperty(n, v); });
    }
    const char* LoadProgram(const char* f, const char* l, const char* d) override {
        return Timed([&] { return m_host.LoadProgram(f, l, d); });
    }
    const char* GetSymbolValue(const char* n, uint64_t* v) override {
        return Timed([&] { return m_host.GetSymbolValue(n, v); });
    }
    const char* Reserved4() override {
        return Timed([&] { return m_host.Reserved4(); });
    }
    const char* Run() override {
        return Timed([&] { return m_host.Run(); });
    }
    const char* Reserved6() override {
        return Timed([&] { return m_host.Reserved6(); });
    }
    const char* Reset(uint32_t m) override {
        return Timed([&] { return m_host.Reset(m); });
    }
    const char* SetBreakpoint(uint64_t a) override {
        return Timed([&] { return m_host.SetBreakpoint(a); });
    }
    const char* RemoveBreakpoint(uint64_t a) override {
        return Timed([&] { return m_host.RemoveBreakpoint(a); });
    }
    const char* ReadMemory(void* b, uint64_t c, uint64_t a, uint16_t p, uint64_t w) override {
        return Timed([&] { return m_host.ReadMemory(b, c, a, p, w); });
    }
    const char* WriteMemory(const void* b, uint64_t c, uint64_t a, uint16_t p, uint64_t w) override {
        return Timed([&] { return m_host.WriteMemory(b, c, a, p, w); });
    }
    const char* GetRegisterId(const char* n, uint64_t* i) override {
        return Timed([&] { return m_host.GetRegisterId(n, i); });
    }
    const char* ReadRegister(uint64_t i, uint64_t* v) override {
        return Timed([&] { return m_host.ReadRegister(i, v); });
    }
    const char* WriteRegister(uint64_t i, uint64_t v) override {
        return Timed([&] { return m_host.WriteRegister(i, v); });
    }
    const char* Reserved15() override {
        return Timed([&] { return m_host.Reserved15(); });
    }
    const char* BeginProgress(const char* t) override {
        return Timed([&] { return m_host.BeginProgress(t); });
    }
    const char* UpdateProgress(uint32_t p, const char* t) override {
        return Timed([&] { return m_host.UpdateProgress(p, t); });
    }
    const char* EndProgress() override {
        return Timed([&] { return m_host.EndProgress(); });
    }
    const char* ReportError(const char* t) override {
        return Timed([&] { return m_host.ReportError(t); });
    }
    const char* DisplayMessage(const char* t) override {
        return Timed([&] { return m_host.DisplayMessage(t); });
    }
    const char* GetInstallDirectory() override {
        return Timed([&] { return m_host.GetInstallDirectory(); });
    }
    const char* Yield(uint32_t v) override {
        return Timed([&] { return m_host.Yield(v); });
    }

  private:
    // Every forwarder passes its call through here and goes straight to m_host, so timed spans do
    // not nest and no time is counted twice. Taking the callable as a template parameter avoids a
    // std::function, whose possible allocation would fall to the library.
    template <typename Call>
    const char* Timed(Call call) {
        ++m_calls;
        Heap().bInHost = true;
        const Clock::time_point start = Clock::now();
        const char* result = call();
        m_hostSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        Heap().bInHost = false;
        return result;
    }

    test_support::ScriptedHost& m_host;
    size_t m_calls = 0;
    double m_hostSeconds = 0;
};

constexpr uint32_t kLoadSize = 4 * 1024 * 1024;
constexpr uint32_t kChunkSize = 64 * 1024;
// 4 MB in 1 MB blocks makes four WriteDataToFlash calls per load, each spanning 16 chunks of 64
// KB.
constexpr uint32_t kBlockSize = 1024 * 1024;  // the loader's blocks (sections of the image)
constexpr uint32_t kChunks = kLoadSize / kChunkSize;
// Indexed by the benchmark's argument, so the DenseRange at the registration must match the number
// of entries.
const char* const kVerifySettings[] = {"Verify", "Fast Verify", "None"};

// Two 2 MB banks and RAM that leaves 64 KB above the fake algorithms' stack.
void ConfigureLoadDevice(FlashTolvaric& device) {
    // Comes first, as the assignments after it override parts of this configuration.
    test_support::ConfigureSmallFlash(device);
    device.m_bBigEndian = false;
    device.m_Ram.uiLength = 0xA000 + kChunkSize;
    // The first address pair spans exactly kLoadSize, and the two banks below split both pairs
    // without a gap, at 0x00200000 and 0x00440000, so the load crosses from one bank into the
    // other.
    device.m_ProgramFlash = FlashRange{true, 0x00000000, 0x003FFFFF, 0x00400000, 0x0047FFFF};
    device.m_vBanks = {
        FlashBank{"0", "Flash", test_support::kBank0Control, 0x00000000, 0x001FFFFF, 0x00400000, 0x0043FFFF},
        FlashBank{"1", "Flash", test_support::kBank1Control, 0x00200000, 0x003FFFFF, 0x00440000, 0x0047FFFF},
    };
}

// Sets up once, then measures each load as differences between readings taken before and after it.
// The results are overwritten on every iteration, so the counters describe the last load.
void BM_ProgramLoad(benchmark::State& state) {
    Heap().bInHost = true;  // the image, the host and the device object are the bench's, not the load's
    const std::vector<unsigned char> image(kLoadSize, 0x5A);
    test_support::ScriptedHost host;
    host.SetRecording(false);
    test_support::InstallFakeAlgorithms(host);
    test_support::SetQuietFlashOptions(host);
    host.SetOption(std::string("FlashVerifySetting"), kVerifySettings[state.range(0)]);
    host.SetOption(std::string("FlashBlankCheckToggle"), "0");
    MeasuringHost measuring(host);
    FlashTolvaric device(&measuring, "Bench", "XR4ISA", "");
    ConfigureLoadDevice(device);
    Heap().bInHost = false;

    size_t calls = 0;
    uint64_t bytesWritten = 0;
    double librarySeconds = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        const size_t callsBefore = measuring.Calls();
        const uint64_t bytesBefore = host.BytesWritten();
        const double hostBefore = measuring.HostSeconds();
        // Starting the peak at the live count makes the later subtraction yield growth alone:
        // 3,000 bytes live before and a peak of 10,000 report 7,000.
        Heap().iLibraryPeak = Heap().iLibraryBytes;
        const int64_t heapBefore = Heap().iLibraryBytes;
        const Clock::time_point start = Clock::now();
        for (uint32_t offset = 0; offset < kLoadSize; offset += kBlockSize) {
            device.WriteDataToFlash(image.data() + offset, offset, kBlockSize, 0);
        }
        // Stays ahead of the second clock reading so that its time and host calls are charged to
        // the load.
        device.NotifyEvent(0);
        const double total = std::chrono::duration<double>(Clock::now() - start).count();
        calls = measuring.Calls() - callsBefore;
        bytesWritten = host.BytesWritten() - bytesBefore;
        // A load of 50 ms with 30 ms inside the host leaves 20 ms for the library.
        librarySeconds = total - (measuring.HostSeconds() - hostBefore);
        peak = Heap().iLibraryPeak - heapBefore;
    }
    state.counters["host_calls_per_chunk"] = static_cast<double>(calls) / kChunks;
    state.counters["bytes_written_per_chunk"] = static_cast<double>(bytesWritten) / kChunks;
    // Seconds become microseconds, divided by the 4 MB of the load: 0.02 s gives 20,000 / 4 =
    // 5,000.
    state.counters["library_us_per_MB"] = librarySeconds * 1e6 / (kLoadSize / (1024.0 * 1024.0));
    state.counters["library_peak_heap_bytes"] = static_cast<double>(peak);
    state.SetLabel(kVerifySettings[state.range(0)]);
}

BENCHMARK(BM_ProgramLoad)->DenseRange(0, 2)->ArgName("verify")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
