// The write-holding debugger host against a host that applies each call at once: the same calls (writes,
// reads, runs, breakpoints) must give the same answers, and at every run the target must hold the same
// memory and stop at the same breakpoints. The target is a server that patches memory for a software
// breakpoint (and puts the replaced bytes back when it is taken out) or one whose breakpoints keep memory, in
// either byte order; the calls are fixed rows and seeded random sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hostkit/DebuggerHost.h"

namespace {

using Memory = std::map<uint32_t, uint8_t>;  // absent bytes are 0

constexpr uint64_t kAddressLimit = uint64_t{1} << 32;
constexpr uint32_t kWindow = 0x08000000;  // where the random calls go
// A breakpoint instruction as the server writes it; no call of a test writes these bytes.
constexpr uint8_t kBreakpointBytes[hostkit::kSoftwareBreakpointSize] = {0x70, 0x00, 0x20, 0xE1};

// What the target holds when a run starts.
struct Snapshot {
    Memory memory;
    std::set<uint64_t> breakpoints;
    bool operator==(const Snapshot& other) const {
        return memory == other.memory && breakpoints == other.breakpoints;
    }
};

void Store(Memory& memory, uint32_t address, uint8_t byte) {
    if (byte == 0) {
        memory.erase(address);
    } else {
        memory[address] = byte;
    }
}

uint8_t Load(const Memory& memory, uint32_t address) {
    const auto found = memory.find(address);
    return found == memory.end() ? 0 : found->second;
}

// A target behind a server. Reads show the bytes a breakpoint replaced (the server hides its own
// breakpoints); a write goes to memory as it is, so one over a breakpoint that is in is lost when the
// breakpoint is taken out, and the breakpoint itself is gone.
class ServerPort : public hostkit::TargetPort {
  public:
    ServerPort(bool patchesMemory, bool bigEndian) : m_bPatches(patchesMemory), m_bBigEndian(bigEndian) {}

    std::vector<Snapshot> runs;

    bool BigEndian() const override { return m_bBigEndian; }
    hostkit::CoreProfile Profile() const override { return hostkit::CoreProfile::kRClass; }
    std::vector<hostkit::MemoryRange> Ram() const override { return {}; }
    bool BreakpointsKeepMemory() const override { return !m_bPatches; }
    size_t LargestAccess() const override { return 0; }
    void ReadMemory(uint32_t address, uint8_t* bytes, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = Shown(address + static_cast<uint32_t>(i));
        }
    }
    void WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            Store(m_memory, address + static_cast<uint32_t>(i), bytes[i]);
        }
    }
    uint32_t ReadRegister(hostkit::CoreRegister) override { return 0; }
    void WriteRegister(hostkit::CoreRegister, uint32_t) override {}
    void SetBreakpoint(uint32_t address) override {
        if (m_breakpoints.count(address) != 0) {
            throw hostkit::PortError("breakpoint set twice");
        }
        std::vector<uint8_t>& replaced = m_breakpoints[address];
        for (uint32_t i = 0; m_bPatches && i < hostkit::kSoftwareBreakpointSize; ++i) {
            replaced.push_back(Load(m_memory, address + i));
            Store(m_memory, address + i, kBreakpointBytes[i]);
        }
    }
    void ClearBreakpoint(uint32_t address) override {
        const auto found = m_breakpoints.find(address);
        if (found == m_breakpoints.end()) {
            throw hostkit::PortError("no breakpoint to clear");
        }
        for (uint32_t i = 0; i < found->second.size(); ++i) {
            Store(m_memory, address + i, found->second[i]);
        }
        m_breakpoints.erase(found);
    }
    // Stops at the lowest breakpoint the target really holds.
    hostkit::Halt Resume(std::optional<uint32_t>, std::chrono::milliseconds) override {
        runs.push_back(Held());
        if (runs.back().breakpoints.empty()) {
            return {hostkit::HaltReason::kOther, 0, "", {}};
        }
        return {hostkit::HaltReason::kBreakpoint,
                static_cast<uint32_t>(*runs.back().breakpoints.begin()),
                "",
                {}};
    }
    void Reset(hostkit::ResetMode) override {}

  private:
    // The byte a read shows: what memory holds, or what a breakpoint replaced.
    uint8_t Shown(uint32_t address) const {
        for (const auto& [at, replaced] : m_breakpoints) {
            if (address - at < replaced.size()) {
                return replaced[address - at];
            }
        }
        return Load(m_memory, address);
    }
    // The memory as the program sees it and the breakpoints whose instruction is still in place.
    Snapshot Held() const {
        Snapshot snapshot;
        for (const auto& [address, byte] : m_memory) {
            Store(snapshot.memory, address, Shown(address));
        }
        for (const auto& [address, replaced] : m_breakpoints) {
            for (uint32_t i = 0; i < replaced.size(); ++i) {
                Store(snapshot.memory, address + i, replaced[i]);
            }
            bool inPlace = true;
            for (uint32_t i = 0; i < replaced.size(); ++i) {
                inPlace = inPlace && Load(m_memory, address + i) == kBreakpointBytes[i];
            }
            if (inPlace) {
                snapshot.breakpoints.insert(address);
            }
        }
        return snapshot;
    }

    bool m_bPatches;
    bool m_bBigEndian;
    Memory m_memory;
    std::map<uint32_t, std::vector<uint8_t>> m_breakpoints;  // address: the bytes it replaced
};

// The calls the two hosts get.
struct Call {
    enum Kind { kWrite, kRead, kSetBreakpoint, kRemoveBreakpoint, kRun } kind;
    static constexpr const char* kNames[] = {"write", "read", "breakpoint set", "breakpoint removed", "run"};
    uint64_t address = 0;
    uint64_t count = 0;
    uint64_t width = 1;
    std::vector<uint8_t> bytes;  // a write's units, in the host's byte order
};

bool HostBigEndian() {
    const uint16_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) == 0;
}

// The host that applies each call at once to plain memory, in the target's byte order.
class ImmediateHost {
  public:
    explicit ImmediateHost(bool bigEndian) : m_bBigEndian(bigEndian) {}

    std::vector<Snapshot> runs;

    // Whether the call is accepted; a read's bytes in the host's byte order.
    bool Apply(const Call& call, std::vector<uint8_t>& read) {
        switch (call.kind) {
            case Call::kWrite:
                return Access(call,
                              [&](uint32_t at, size_t index) { Store(m_memory, at, call.bytes[index]); });
            case Call::kRead:
                read.assign(call.count * call.width, 0);
                return Access(call, [&](uint32_t at, size_t index) { read[index] = Load(m_memory, at); });
            case Call::kSetBreakpoint:
                if (call.address >= kAddressLimit) {
                    return false;
                }
                m_breakpoints.insert(call.address);
                return true;
            case Call::kRemoveBreakpoint:
                return m_breakpoints.erase(call.address) != 0;
            case Call::kRun:
                runs.push_back({m_memory, m_breakpoints});
                return !m_breakpoints.empty();
        }
        return false;
    }

  private:
    // Visits each byte of the access with its target address and its index in host order.
    template <typename Visit>
    bool Access(const Call& call, Visit&& visit) {
        const bool widthValid = call.width == 1 || call.width == 2 || call.width == 4 ||
                                (call.kind == Call::kWrite && call.width == 8);
        if (!widthValid || call.address > kAddressLimit || call.count > kAddressLimit ||
            call.count * call.width > kAddressLimit - call.address) {
            return false;
        }
        const bool swap = m_bBigEndian != HostBigEndian();
        for (uint64_t i = 0; i < call.count * call.width; ++i) {
            const uint64_t unit = i / call.width;
            const uint64_t inUnit = swap ? call.width - 1 - i % call.width : i % call.width;
            visit(static_cast<uint32_t>(call.address + i), static_cast<size_t>(unit * call.width + inUnit));
        }
        return true;
    }

    bool m_bBigEndian;
    Memory m_memory;
    std::set<uint64_t> m_breakpoints;
};

bool Accepted(const char* answer) {
    return answer == nullptr;
}

bool ApplyToHost(hostkit::DebuggerHost& host, const Call& call, std::vector<uint8_t>& read) {
    switch (call.kind) {
        case Call::kWrite:
            return Accepted(host.WriteMemory(call.bytes.data(), call.count, call.address, 0, call.width));
        case Call::kRead:
            read.assign(call.count * call.width, 0);
            return Accepted(host.ReadMemory(read.data(), call.count, call.address, 0, call.width));
        case Call::kSetBreakpoint:
            return Accepted(host.SetBreakpoint(call.address));
        case Call::kRemoveBreakpoint:
            return Accepted(host.RemoveBreakpoint(call.address));
        case Call::kRun:
            return Accepted(host.Run());
    }
    return false;
}

struct Target {
    bool patchesMemory;
    bool bigEndian;
};

// The first call after which the two hosts differ, described; "" when they agree throughout.
std::string FirstDifference(const std::vector<Call>& calls, const Target& target) {
    ServerPort port(target.patchesMemory, target.bigEndian);
    hostkit::DebuggerHost held(port, "");
    ImmediateHost immediate(target.bigEndian);
    for (size_t i = 0; i < calls.size(); ++i) {
        std::vector<uint8_t> heldRead;
        std::vector<uint8_t> immediateRead;
        const bool heldAccepted = ApplyToHost(held, calls[i], heldRead);
        const bool immediateAccepted = immediate.Apply(calls[i], immediateRead);
        char at[64];
        std::snprintf(at, sizeof at, "call %zu (%s at 0x%llX): ", i, Call::kNames[calls[i].kind],
                      static_cast<unsigned long long>(calls[i].address));
        if (heldAccepted != immediateAccepted) {
            return at + std::string(heldAccepted ? "accepted by the holding host only"
                                                 : "refused by the holding host only");
        }
        if (immediateAccepted && heldRead != immediateRead) {
            return at + std::string("the read differs");
        }
        if (!(port.runs == immediate.runs)) {
            return at + std::string("the target differs at the run");
        }
    }
    return "";
}

Call Write(uint64_t address, std::vector<uint8_t> bytes) {
    const uint64_t count = bytes.size();
    return {Call::kWrite, address, count, 1, std::move(bytes)};
}
Call Read(uint64_t address, uint64_t count) {
    return {Call::kRead, address, count, 1, {}};
}
Call SetBreakpoint(uint64_t address) {
    return {Call::kSetBreakpoint, address, 0, 1, {}};
}
Call RemoveBreakpoint(uint64_t address) {
    return {Call::kRemoveBreakpoint, address, 0, 1, {}};
}
const Call kRun{Call::kRun, 0, 0, 1, {}};

// Calls in a small window, so that writes, reads and breakpoints meet often.
std::vector<Call> RandomCalls(unsigned seed, size_t length) {
    std::mt19937 random(seed);
    const auto pick = [&](uint32_t below) {
        return std::uniform_int_distribution<uint32_t>(0, below - 1)(random);
    };
    const uint64_t widths[] = {1, 2, 4};
    std::vector<uint64_t> breakpoints;
    std::vector<Call> calls;
    while (calls.size() < length) {
        const uint64_t address = kWindow + pick(48);
        const uint32_t choice = pick(10);
        if (choice < 4) {
            const uint64_t width = widths[pick(3)];
            std::vector<uint8_t> bytes((1 + pick(6)) * width);
            std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<uint8_t>(1 + pick(0x60)); });
            calls.push_back({Call::kWrite, address, bytes.size() / width, width, bytes});
        } else if (choice < 6) {
            const uint64_t width = widths[pick(3)];
            calls.push_back({Call::kRead, address, 1 + pick(6), width, {}});
        } else if (choice == 6) {
            breakpoints.push_back(address & ~uint64_t{3});  // at an ARM instruction
            calls.push_back(SetBreakpoint(breakpoints.back()));
        } else if (choice == 7 && !breakpoints.empty()) {
            calls.push_back(RemoveBreakpoint(breakpoints[pick(static_cast<uint32_t>(breakpoints.size()))]));
        } else {
            calls.push_back(kRun);
        }
    }
    calls.push_back(kRun);
    return calls;
}

const Target kTargets[] = {{true, false}, {true, true}, {false, false}, {false, true}};

TEST(HeldWritesDifferentialTest, FixedSequencesAgree) {
    const uint64_t breakpoint = kWindow + 0x10;
    const struct {
        const char* name;
        std::vector<Call> calls;
    } rows[] = {
        {"a write across a breakpoint that is in",
         {SetBreakpoint(breakpoint), kRun, Write(breakpoint - 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}), kRun}},
        {"a write at a breakpoint that is in",
         {SetBreakpoint(breakpoint), kRun, Write(breakpoint, {1, 2}), kRun}},
        {"a write 1 byte into a breakpoint",
         {SetBreakpoint(breakpoint), kRun, Write(breakpoint + 1, {1}), kRun}},
        {"a write 2 bytes into a breakpoint",
         {SetBreakpoint(breakpoint), kRun, Write(breakpoint + 2, {1, 2, 3, 4}), kRun}},
        {"a write 3 bytes into a breakpoint",
         {SetBreakpoint(breakpoint), kRun, Write(breakpoint + 3, {1}), kRun}},
        {"a write into a breakpoint the plug-in has removed",
         {SetBreakpoint(breakpoint), kRun, RemoveBreakpoint(breakpoint), Write(breakpoint + 2, {7}),
          Read(breakpoint, 4), SetBreakpoint(kWindow), kRun}},
        {"a write that wraps past 2^64",
         {Write(0xFFFFFFFFFFFFFFF0, std::vector<uint8_t>(31, 0x5A)), SetBreakpoint(kWindow), kRun}},
        {"a read that wraps past 2^64", {Read(0xFFFFFFFFFFFFFFF0, 31)}},
        {"a write that ends at 2^32",
         {Write(0xFFFFFFF0, std::vector<uint8_t>(16, 0x5A)), Read(0xFFFFFFFC, 4)}},
        {"a write that runs past 2^32", {Write(0xFFFFFFF0, std::vector<uint8_t>(17, 0x5A)), kRun}},
        {"a breakpoint past 2^32", {SetBreakpoint(kAddressLimit), kRun}},
    };
    for (const Target& target : kTargets) {
        for (const auto& row : rows) {
            EXPECT_EQ(FirstDifference(row.calls, target), "")
                << row.name << " (patches memory " << target.patchesMemory << ", big-endian "
                << target.bigEndian << ")";
        }
    }
}

TEST(HeldWritesDifferentialTest, RandomSequencesAgree) {
    for (const Target& target : kTargets) {
        for (unsigned seed = 1; seed <= 300; ++seed) {
            EXPECT_EQ(FirstDifference(RandomCalls(seed, 60), target), "")
                << "seed " << seed << " (patches memory " << target.patchesMemory << ", big-endian "
                << target.bigEndian << ")";
        }
    }
}

}  // namespace
