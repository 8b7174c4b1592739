// tolsim's server end, GdbSession over remote::ServerLink, serving the input as the client's bytes (the first
// byte chooses the shipped chip, the rest arrives in pieces, InputPieces.h) from an in-memory stream.
//
// Every byte the server sends is an acknowledgment or a well-formed packet with a valid checksum that fits
// the packet size it offers and holds no run-length marker; a memory read answers exactly the bytes asked for
// as the chip holds them, or an error when the request is malformed or the chip refuses it; a stop reply
// reads as one. Without a resume of the core, memory changes only where write packets asked, the flash cells
// they name only through the flash controller, and the core registers only by register writes.
//
// Runs stay bounded: while the target runs, the client sends the rest of its bytes and then the interrupt
// byte at every second look the server takes, and the server is told to stop once it has asked often enough.
// The chips are built once and put back after each input: the status register, a reset, and RAM and flash as
// they were (flash through the CPU's memory, so that code translated from changed cells is dropped). A fresh
// chip per input would cost the translated code with it, many times the input's own work. What this does not
// reach, the banked registers of other core modes and the coprocessor registers, changes only when an input
// switches modes or runs code that writes them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreRegisters.h"
#include "FuzzCheck.h"
#include "GdbSession.h"
#include "InputPieces.h"
#include "Replies.h"
#include "ScriptedStream.h"
#include "ServerCounters.h"
#include "remote/HexPair.h"
#include "remote/Packet.h"
#include "remote/ServerLink.h"
#include "remote/StopReply.h"
#include "sim/SimulatedDevice.h"

namespace {

constexpr const char* kChipNames[] = {"tv5701-r4be", "tv5702-r4le", "tv5703-m3be"};
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
constexpr size_t kLargestRead = tolsim::kPacketSize / 2;
// Looks at the client while the target runs, per interrupt byte.
constexpr unsigned kLooksPerInterrupt = 2;
// Calls of the stop callback (each wait for bytes, each slice of a run) before the server is told to stop.
constexpr unsigned kStopChecks = 16;

struct Range {
    uint64_t ullStart;
    uint64_t ullEnd;
};

// What the input's packets may do to the chip.
struct Permissions {
    std::vector<std::string> vPackets;  // the payloads, in the order the server takes them
    std::vector<Range> vWrites;         // what M and X packets name
    bool bRuns = false;                 // c, s or vCont: code runs and may change anything
    bool bWritesRegisters = false;      // P or G
    bool bEndsBetweenPackets = false;   // no packet is left unfinished, so the client may interrupt
};

// What an M or X packet asks to write, the shape of its arguments as the server reads them.
std::optional<Range> WriteRange(const std::string& packet) {
    const std::optional<remote::HexPair> range =
        remote::ParseHexPair(std::string_view(packet).substr(1, packet.find(':') - 1));
    if (!range) {
        return std::nullopt;
    }
    return Range{range->ullFirst, range->ullFirst + std::min(range->ullSecond, kAddressSpace)};
}

Permissions PermissionsOf(const std::string& bytes) {
    Permissions permissions;
    remote::PacketReader reader;
    reader.Feed(bytes.data(), bytes.size());
    while (const std::optional<remote::StreamEvent> event = reader.Next()) {
        if (event->kind != remote::StreamEvent::Kind::kPacket) {
            continue;
        }
        const std::string& packet = event->sPayload;
        permissions.vPackets.push_back(packet);
        if (packet.empty()) {
            continue;
        }
        const char letter = packet.front();
        permissions.bRuns |= letter == 'c' || letter == 's' || packet.rfind("vCont;", 0) == 0;
        permissions.bWritesRegisters |= letter == 'P' || letter == 'G';
        if (letter == 'M' || letter == 'X') {
            if (const std::optional<Range> range = WriteRange(packet)) {
                permissions.vWrites.push_back(*range);
            }
        }
    }
    permissions.bEndsBetweenPackets = reader.Pending() == 0;
    return permissions;
}

bool Permitted(const Permissions& permissions, uint64_t address) {
    return std::any_of(permissions.vWrites.begin(), permissions.vWrites.end(), [&](const Range& range) {
        return address >= range.ullStart && address < range.ullEnd;
    });
}

// What a region of memory holds.
struct Contents {
    uint32_t uiStart;
    std::vector<uint8_t> vBytes;
};

std::vector<Contents> Snapshot(sim::SimulatedDevice& device, const std::vector<sim::MemoryRegion>& regions) {
    std::vector<Contents> contents;
    for (const sim::MemoryRegion& region : regions) {
        contents.push_back({region.uiStart, std::vector<uint8_t>(region.uiLength)});
        device.ReadMemory(region.uiStart, contents.back().vBytes.data(), region.uiLength);
    }
    return contents;
}

// One shipped chip, built once: what RAM and register pages hold after a reset, and its flash, erased.
class Chip {
  public:
    explicit Chip(const char* name) : m_description(sim::LoadShippedChip(name)), m_device(m_description) {
        m_device.Reset();
        std::vector<sim::MemoryRegion> memory = m_description.vRam;
        memory.insert(memory.end(), m_description.vRegisters.begin(), m_description.vRegisters.end());
        m_memory = Snapshot(m_device, memory);
        m_flash = m_device.Layout().AllCells();
        for (size_t number = 0; number < tolsim::kRegisterCount; ++number) {
            m_vRegisters.push_back(tolsim::ReadCoreRegister(m_device.Processor(), number));
        }
    }

    sim::SimulatedDevice& Device() { return m_device; }

    // Changed bytes of RAM and register pages outside the permitted writes; flash that a write packet named
    // changed without a write to the flash controller; changed core registers without register writes. Only
    // for inputs that ran no code.
    void CheckChanges(const Permissions& permissions) {
        for (const Contents& before : m_memory) {
            const std::vector<uint8_t>& now = Now(before.uiStart, before.vBytes.size());
            const size_t changes = now == before.vBytes ? 0 : now.size();
            for (size_t i = 0; i < changes; ++i) {
                FUZZ_CHECK(now[i] == before.vBytes[i] || Permitted(permissions, before.uiStart + i),
                           "memory changed that no packet wrote");
            }
        }
        for (const Range& write : permissions.vWrites) {
            for (const sim::MemoryRegion& cells : m_flash) {
                const uint64_t start = std::max<uint64_t>(write.ullStart, cells.uiStart);
                const uint64_t end =
                    std::min<uint64_t>(write.ullEnd, uint64_t{cells.uiStart} + cells.uiLength);
                FUZZ_CHECK(
                    start >= end || TouchesController(permissions) ||
                        Erased(static_cast<uint32_t>(start), static_cast<uint32_t>(end - start), false),
                    "flash changed without the flash controller");
            }
        }
        for (size_t number = 0; number < tolsim::kRegisterCount && !permissions.bWritesRegisters; ++number) {
            FUZZ_CHECK(tolsim::ReadCoreRegister(m_device.Processor(), number) == m_vRegisters[number],
                       "a core register changed that no packet wrote");
        }
    }

    // Back to the state after the chip was built.
    void Restore(const Permissions& permissions) {
        tolsim::WriteCoreRegister(m_device.Processor(), tolsim::kStatusNumber,
                                  m_vRegisters[tolsim::kStatusNumber]);
        m_device.Reset();
        for (const Contents& before : m_memory) {
            if (Now(before.uiStart, before.vBytes.size()) != before.vBytes) {
                m_device.WriteMemory(before.uiStart, before.vBytes.data(), before.vBytes.size());
            }
        }
        for (const sim::MemoryRegion& cells : m_flash) {
            if (permissions.bRuns || TouchesController(permissions)) {
                Erased(cells.uiStart, cells.uiLength, true);
            }
        }
    }

  private:
    static constexpr uint32_t kChunk = 0x10000;

    // What `size` bytes at `start` hold now, in a buffer that every look reuses.
    const std::vector<uint8_t>& Now(uint32_t start, size_t size) {
        m_vNow.resize(size);
        m_device.ReadMemory(start, m_vNow.data(), size);
        return m_vNow;
    }

    // Whether the flash cells read 0xFF; with `erase`, those that do not are erased. Erased through the CPU's
    // memory, as the chip's own flash writes do not drop code translated from the cells.
    bool Erased(uint32_t start, uint32_t length, bool erase) {
        bool erased = true;
        for (uint32_t offset = 0; offset < length; offset += kChunk) {
            const uint32_t size = std::min(kChunk, length - offset);
            if (std::memcmp(Now(start + offset, size).data(), m_vErased.data(), size) == 0) {
                continue;
            }
            erased = false;
            if (erase) {
                m_device.Processor().Write(start + offset, m_vErased.data(), size);
            }
        }
        return erased;
    }

    bool TouchesController(const Permissions& permissions) const {
        const uint64_t controller = m_description.uiFlashController;
        return std::any_of(permissions.vWrites.begin(), permissions.vWrites.end(), [&](const Range& range) {
            return range.ullStart < controller + sim::kFlashControllerSize && controller < range.ullEnd;
        });
    }

    sim::ChipDescription m_description;
    sim::SimulatedDevice m_device;
    std::vector<Contents> m_memory;          // RAM and register pages
    std::vector<sim::MemoryRegion> m_flash;  // every data and correction cell
    std::vector<uint32_t> m_vRegisters;
    std::vector<uint8_t> m_vNow;
    const std::vector<uint8_t> m_vErased = std::vector<uint8_t>(kChunk, 0xFF);
};

std::vector<std::unique_ptr<Chip>> g_chips;

// The client's side of the connection: the input's pieces, the interrupt byte while the target runs, and a
// check of every packet the server sends, answered against the packet it answers.
class ClientStream : public fuzz::ScriptedStream {
  public:
    ClientStream(const std::vector<std::string>& pieces, const Permissions& permissions,
                 const tolsim::ServerCounters& counters, sim::SimulatedDevice& device)
        : ScriptedStream(pieces), m_permissions(permissions), m_counters(counters), m_device(device) {}

    // A look without waiting is the server's look at the client while the target runs. A client interrupts
    // between its packets: once it has sent all it had, at every second look, unless it left a packet
    // unfinished (the server's stop request then ends the run).
    remote::ReadResult Read(std::chrono::milliseconds timeout) override {
        if (timeout.count() == 0 && Exhausted()) {
            if (m_permissions.bEndsBetweenPackets && ++m_uiLooks % kLooksPerInterrupt == 0) {
                return {remote::ReadStatus::kData, std::string(1, remote::kInterrupt)};
            }
            return {remote::ReadStatus::kTimeout, ""};
        }
        return ScriptedStream::Read(timeout);
    }

    bool Write(std::string_view bytes) override {
        ScriptedStream::Write(bytes);
        // A '-' before any reply has nothing to send again.
        if (bytes.empty() || (bytes.size() == 1 && (bytes[0] == remote::kAck || bytes[0] == remote::kNack))) {
            return true;
        }
        remote::PacketReader reader;
        reader.Feed(bytes.data(), bytes.size());
        const std::optional<remote::StreamEvent> event = reader.Next();
        FUZZ_CHECK(event && event->kind == remote::StreamEvent::Kind::kPacket && event->bChecksumValid &&
                       event->sPayload.size() + 4 == bytes.size() && reader.Pending() == 0,
                   "the server sent what is no packet: " + std::string(bytes));
        // A packet sent again on the client's '-' answers an earlier one.
        if (bytes != m_sLastFrame) {
            const uint64_t answered = m_counters.ullPacketsReceived;
            FUZZ_CHECK(answered > 0 && answered <= m_permissions.vPackets.size(),
                       "a reply to no packet sent");
            CheckReply(m_permissions.vPackets[answered - 1], event->sPayload);
        }
        m_sLastFrame = bytes;
        return true;
    }

  private:
    void CheckReply(const std::string& packet, const std::string& reply) {
        FUZZ_CHECK(reply.size() <= tolsim::kPacketSize, "a reply larger than the packet size");
        FUZZ_CHECK(reply.find_first_of("$*") == std::string::npos, "a reply with '$' or a run: " + reply);
        const char letter = packet.empty() ? '\0' : packet.front();
        if (letter == 'm') {
            CheckMemoryReply(packet.substr(1), reply);
        } else if (letter == 'g') {
            FUZZ_CHECK(reply.size() == tolsim::kRegisterCount * 2 * tolsim::kRegisterBytes,
                       "a g reply: " + reply);
        } else if ((letter == '?' || letter == 'c' || letter == 's' || packet.rfind("vCont;", 0) == 0) &&
                   reply != tolsim::kMalformed) {
            const std::optional<remote::StopReply> stop = remote::ParseStopReply(reply);
            FUZZ_CHECK(stop && stop->kind == remote::StopReply::Kind::kSignal, "no stop reply: " + reply);
        }
    }

    void CheckMemoryReply(const std::string& arguments, const std::string& reply) {
        const std::optional<remote::HexPair> range = remote::ParseHexPair(arguments);
        if (!range) {
            FUZZ_CHECK(reply == tolsim::kMalformed, "a malformed read answered " + reply);
            return;
        }
        const bool inSpace =
            range->ullFirst < kAddressSpace && range->ullSecond <= kAddressSpace - range->ullFirst;
        std::vector<uint8_t> held(inSpace ? std::min<uint64_t>(range->ullSecond, kLargestRead) : 0);
        bool readable = inSpace;
        try {
            if (inSpace) {
                m_device.ReadMemory(static_cast<uint32_t>(range->ullFirst), held.data(), held.size());
            }
        } catch (const std::runtime_error&) {
            readable = false;
        }
        FUZZ_CHECK(
            reply == (readable ? remote::HexText(held.data(), held.size()) : std::string(tolsim::kRefused)),
            "m" + arguments + " answered " + reply.substr(0, 64));
    }

    const Permissions& m_permissions;
    const tolsim::ServerCounters& m_counters;
    sim::SimulatedDevice& m_device;
    unsigned m_uiLooks = 0;
    std::string m_sLastFrame;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name : kChipNames) {
        g_chips.push_back(std::make_unique<Chip>(name));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    Chip& chip = *g_chips[data[0] % g_chips.size()];
    const std::vector<std::string> pieces = fuzz::InputPieces(data + 1, size - 1);
    std::string bytes;
    for (const std::string& piece : pieces) {
        bytes += piece;
    }
    const Permissions permissions = PermissionsOf(bytes);
    {
        tolsim::ServerCounters counters;
        ClientStream stream(pieces, permissions, counters, chip.Device());
        // The stop request ends a session whose input ends in the middle of a packet, not the packet
        // time-out.
        remote::ServerLink link(stream, std::chrono::milliseconds(0), std::chrono::hours(1), counters);
        unsigned stopChecks = 0;
        tolsim::GdbSession session(
            chip.Device(), link, counters, [] { return true; }, [&] { return ++stopChecks > kStopChecks; });
        session.Serve();
    }
    if (!permissions.bRuns) {
        chip.CheckChanges(permissions);
    }
    chip.Restore(permissions);
    return 0;
}
