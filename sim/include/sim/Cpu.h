// The simulated processor: a Unicorn engine on the Cortex-R5 model in the core's state (ARM for the R4 class,
// Thumb for the M3), big-endian data as BE8 when asked, its memory map and a run loop that stops at
// breakpoints within a bounded number of instructions.
//
// Unicorn 2.0.1 corrupts its translation tables once its code buffer (about 1 GiB) fills for the first time.
// The CPU therefore counts the guest instructions each engine has translated and, between runs, replaces an
// engine that has passed the renewal threshold by a fresh one with the same memory map, memory contents and
// core registers.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/ChipDescription.h"
#include "sim/RegisterDevice.h"
#include "sim/TargetMemory.h"

struct uc_struct;
struct uc_tb;

namespace sim {

enum MemoryAccess : uint32_t { kAccessRead = 1, kAccessWrite = 2, kAccessExecute = 4 };

// Guest instructions an engine may translate before the next run starts on a fresh one: about 190 MB of the
// code buffer with the per-instruction hook, far from its end however much one run translates.
constexpr uint64_t kDefaultRenewalThreshold = 1'000'000;

class Cpu : public TargetMemory {
  public:
    Cpu(CoreType core, bool bigEndian);
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // The union of `regions` as runs of whole 4 KB pages, the unit in which memory is mapped.
    static std::vector<MemoryRegion> PageRuns(const std::vector<MemoryRegion>& regions);
    // Maps the page run [start, start + length), zero-filled.
    void Map(uint32_t start, uint32_t length, uint32_t access);
    // Maps the page run [start, start + length) onto `memory`, which the caller keeps alive and may change.
    void MapHostMemory(uint32_t start, uint32_t length, uint32_t access, void* memory);
    // Routes CPU accesses to [start, start + length) to `device`; host accesses do not reach it.
    void MapDevice(uint32_t start, uint32_t length, RegisterDevice& device);

    void Read(uint32_t address, void* buffer, size_t size) const override;
    void Write(uint32_t address, const void* buffer, size_t size) override;

    // Core registers by Unicorn id; the program counter without the Thumb bit.
    uint32_t ReadRegister(int id) const;
    void WriteRegister(int id, uint32_t value);
    uint32_t ProgramCounter() const;
    void SetProgramCounter(uint32_t address);

    // How a run ended.
    struct Stop {
        enum class Kind {
            kBreakpoint,        // at one of the breakpoints
            kMemoryFault,       // an access the memory map refuses (unmapped, read-only, a device's refusal)
            kInstructionFault,  // an instruction the core cannot execute
            kOtherFault,        // any other exception of the core
            kBudgetSpent,       // the instructions allowed were spent without reaching a breakpoint
            kStopped,           // stopped without reaching a breakpoint for another reason
        };
        Kind kind = Kind::kBreakpoint;
        uint32_t uiPc = 0;
        std::string sReason;  // for a fault: what the core or the device said
    };

    // Runs from the program counter until it reaches one of `breakpoints` or something else stops it, at most
    // `budget` instructions.
    Stop RunUntilStop(const std::set<uint32_t>& breakpoints, uint64_t budget);
    // Instructions executed by all runs so far.
    uint64_t InstructionsExecuted() const { return m_ullInstructions; }
    // A failure inside a device callback: stops the run, which then reports `text`.
    void Abort(const std::string& text);

    // Guest instructions translated by the current engine after which the next Run renews it.
    void SetRenewalThreshold(uint64_t instructions) { m_ullRenewalThreshold = instructions; }
    // Engines replaced so far.
    uint64_t Renewals() const { return m_ullRenewals; }

    bool BigEndian() const { return m_bBigEndian; }

    // What a memory-mapped I/O callback needs: the CPU (byte order, abort) and the device.
    struct DeviceMapping {
        Cpu* pCpu;
        RegisterDevice* pDevice;
    };

  private:
    struct EngineCloser {
        void operator()(uc_struct* engine) const;
    };
    using Engine = std::unique_ptr<uc_struct, EngineCloser>;

    // One entry of the memory map: memory the engine owns (neither pointer set), host memory or a device.
    struct Mapping {
        uint32_t uiStart;
        uint32_t uiLength;
        uint32_t uiAccess;
        void* pHostMemory;
        DeviceMapping* pDevice;
    };

    // A new engine in the core's mode, with the instruction and translation counters hooked in.
    Engine OpenEngine();
    static void MapOnto(uc_struct* engine, const Mapping& mapping);
    void AddMapping(const Mapping& mapping);
    // Replaces the engine by a fresh one that carries over the memory map, the contents of the memory the
    // engine owns, R0-R15 and CPSR. The old engine stays in use when this raises.
    void Renew();
    void DropCodeAtChangedStops(const std::set<uint32_t>& stops);
    // The addresses [first, second) from the first to the last byte that writing `bytes` at `address` would
    // change; first == second when it would change none.
    using ByteRange = std::pair<uint64_t, uint64_t>;
    ByteRange ChangedBytes(uint32_t address, const uint8_t* bytes, size_t size) const;
    static void CountInstruction(uc_struct* engine, uint64_t address, uint32_t size, void* self);
    static void CountTranslation(uc_struct* engine, uc_tb* block, uc_tb* previous, void* self);

    bool m_bBigEndian;
    bool m_bThumb;
    Engine m_pEngine;
    uint64_t m_ullInstructions = 0;
    uint64_t m_ullRunLimit = 0;
    uint64_t m_ullTranslated = 0;
    uint64_t m_ullRenewalThreshold = kDefaultRenewalThreshold;
    uint64_t m_ullRenewals = 0;
    std::string m_sAbort;
    std::vector<Mapping> m_vMappings;
    std::vector<std::unique_ptr<DeviceMapping>> m_vDevices;
    std::set<uint32_t> m_lastStops;  // the stops of the last run, as the translated code knows them
};

}  // namespace sim
