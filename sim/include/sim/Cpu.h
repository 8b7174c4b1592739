// The simulated processor: a Unicorn engine on the Cortex-R5 model in the core's state (ARM for the R4 class,
// Thumb for the M3), big-endian data as BE8 when asked, its memory map and a run loop that stops at
// breakpoints within a bounded number of instructions.
//
// The CPU keeps a few engines over one memory (all of it host memory or devices), one per program it runs,
// and runs each program on the engine that translated it: programs loaded in turn at the same address keep
// their translated code. A run on another engine than the last carries R0-R15 and CPSR over.
//
// Unicorn 2.0.1 corrupts its translation tables once its code buffer (about 1 GiB) fills for the first time.
// The CPU therefore counts the guest instructions each engine has translated and, between runs, replaces an
// engine that has passed the renewal threshold by a fresh one with the same memory map.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hostkit/TargetPort.h"
#include "sim/ChipDescription.h"
#include "sim/RegisterDevice.h"
#include "sim/TargetMemory.h"

struct uc_struct;

namespace sim {

enum MemoryAccess : uint32_t { kAccessRead = 1, kAccessWrite = 2, kAccessExecute = 4 };

// Engines kept, each with the code of one program: the algorithms that one operation loads in turn.
constexpr size_t kKeptEngines = 4;
// Guest instructions an engine may translate before its next run starts on a fresh one: the engines kept
// hold together at most about 190 MB of code buffer with the per-instruction hook (1,000,000 instructions),
// each far from its buffer's end however much one run translates.
constexpr uint64_t kDefaultRenewalThreshold = 1'000'000 / kKeptEngines;

class CodeEngine;

class Cpu : public TargetMemory {
  public:
    Cpu(CoreType core, bool bigEndian);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // The union of `regions` as runs of whole 4 KB pages, the unit in which memory is mapped.
    static std::vector<MemoryRegion> PageRuns(const std::vector<MemoryRegion>& regions);
    // Maps the page run [start, start + length), zero-filled host memory that the CPU owns.
    void Map(uint32_t start, uint32_t length, uint32_t access);
    // Maps the page run [start, start + length) onto `memory`, which the caller keeps alive and may change.
    void MapHostMemory(uint32_t start, uint32_t length, uint32_t access, void* memory);
    // Routes CPU accesses to [start, start + length) to `device`; host accesses do not reach it.
    void MapDevice(uint32_t start, uint32_t length, RegisterDevice& device);

    void Read(uint32_t address, void* buffer, size_t size) const override;
    void Write(uint32_t address, const void* buffer, size_t size) override;

    // The core registers; the program counter without the Thumb bit (a run starts in the core's state).
    uint32_t ReadRegister(hostkit::CoreRegister reg) const;
    void WriteRegister(hostkit::CoreRegister reg, uint32_t value);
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

    // Guest instructions an engine translates after which its next run renews it.
    void SetRenewalThreshold(uint64_t instructions) { m_ullRenewalThreshold = instructions; }
    // Engines replaced so far.
    uint64_t Renewals() const { return m_ullRenewals; }
    // Guest instructions translated by all engines so far.
    uint64_t InstructionsTranslated() const;

    bool BigEndian() const { return m_bBigEndian; }

    // What a memory-mapped I/O callback needs: the CPU (byte order, abort) and the device.
    struct DeviceMapping {
        Cpu* pCpu;
        RegisterDevice* pDevice;
    };

  private:
    // One entry of the memory map: host memory (the CPU's own or a caller's) or a device.
    struct Mapping {
        uint32_t uiStart;
        uint32_t uiLength;
        uint32_t uiAccess;
        uint8_t* pHostMemory;
        DeviceMapping* pDevice;
    };

    // A new engine in the core's mode with the memory map and the instruction counter hooked in.
    std::unique_ptr<CodeEngine> OpenEngine();
    static void MapOnto(uc_struct* engine, const Mapping& mapping);
    void AddMapping(const Mapping& mapping);
    // The host memory of the page at `page`; nullptr for a device page or nothing mapped.
    const uint8_t* HostPage(uint32_t page) const;
    // The host memory of [address, address + size) within one mapping, nullptr where there is none; writable:
    // only where the CPU may write.
    uint8_t* HostBytes(uint32_t address, size_t size, bool writable) const;
    // The engine for a run from `pc`, R0-R15 and CPSR carried onto it: the one that translated the code now
    // there, else a fresh one, else the one used longest ago; renewed when it has translated enough.
    CodeEngine& EngineFor(uint32_t pc);
    // Copies R0-R15 and CPSR from the current engine to `to`. CPSR first: its mode selects the bank that SP
    // and LR are written to. The PC last, with the Thumb bit of CPSR, since writing the PC sets the
    // instruction set state.
    void CarryRegisters(uc_struct* to) const;
    uc_struct* Current() const;
    static void CountInstruction(uc_struct* engine, uint64_t address, uint32_t size, void* self);

    bool m_bBigEndian;
    bool m_bThumb;
    std::vector<std::unique_ptr<uint8_t[]>> m_vOwnedMemory;
    std::vector<Mapping> m_vMappings;
    std::vector<std::unique_ptr<DeviceMapping>> m_vDevices;
    std::vector<std::unique_ptr<CodeEngine>> m_vEngines;
    std::vector<uint64_t> m_vLastUse;  // per engine: the run it last served
    size_t m_uiCurrent = 0;            // the engine that holds the registers
    uint64_t m_ullRuns = 0;
    uint64_t m_ullRetiredTranslations = 0;  // instructions translated by engines since replaced
    uint64_t m_ullInstructions = 0;
    uint64_t m_ullRunLimit = 0;
    uint64_t m_ullRenewalThreshold = kDefaultRenewalThreshold;
    uint64_t m_ullRenewals = 0;
    std::string m_sAbort;
};

}  // namespace sim
