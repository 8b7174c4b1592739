/*
 * Runs the target's programs on a small set of Unicorn engines that share one memory map and one
 * set of host buffers. Mappings are recorded in a list as well as put onto the open engines, so an
 * engine opened later gets the same map. The register values that count are those in the current
 * engine; a switch copies them over before the current index moves. A run picks an engine by the
 * code at the PC, lets it drop stale translations, starts it, and then derives the stop reason
 * from the abort text, Unicorn's error, the PC and the instruction count, in that order.
 */
#include "sim/Cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "CodeEngine.h"
#include "common/TextFormat.h"

namespace sim {
namespace {

// Unicorn's id of each core register, in the order of hostkit::CoreRegister: R0-R12, SP, LR, PC, CPSR.
constexpr std::array<int, hostkit::kCoreRegisterCount> kUnicornIds = {
    UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_R4,  UC_ARM_REG_R5,
    UC_ARM_REG_R6,  UC_ARM_REG_R7, UC_ARM_REG_R8, UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
    UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_CPSR};
// The core registers a renewal carries over besides CPSR and the PC: R0-R12, SP and LR.
constexpr unsigned kCarriedRegisters = static_cast<unsigned>(hostkit::CoreRegister::kPc);

// The register's number is the index into the table, so the table's order must follow the enum;
// at() raises std::out_of_range for a number beyond it.
int UnicornId(hostkit::CoreRegister reg) {
    return kUnicornIds.at(static_cast<unsigned>(reg));
}

void Check(uc_err error, const std::string& what) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(what + ": " + uc_strerror(error));
    }
}

// Unicorn 2.0.1 hands memory-mapped I/O values of a BE8 engine over byte-swapped by access size.
uint64_t SwapUnit(uint64_t value, unsigned size) {
    // Takes the lowest byte first and pushes it upwards: with size 4, 0x11223344 becomes
    // 0x44332211. Bytes of the value above `size` are dropped.
    uint64_t swapped = 0;
    for (unsigned i = 0; i < size; ++i) {
        swapped = (swapped << 8) | ((value >> (8 * i)) & 0xFF);
    }
    return swapped;
}

bool WordAccess(Cpu& cpu, uint64_t offset, unsigned size) {
    if (size == 4 && offset % 4 == 0) {
        return true;
    }
    // The access never reaches the device. A refused read gives the program 0, a refused write is
    // lost, and the run ends as a memory fault with this text.
    cpu.Abort(FormatText("device register access of %u bytes at offset 0x%llX (32-bit accesses only)", size,
                         static_cast<unsigned long long>(offset)));
    return false;
}

uint64_t ReadDevice(uc_engine*, uint64_t offset, unsigned size, void* context) {
    auto* mapping = static_cast<Cpu::DeviceMapping*>(context);
    if (!WordAccess(*mapping->pCpu, offset, size)) {
        return 0;
    }
    const uint64_t value = mapping->pDevice->ReadRegister(static_cast<uint32_t>(offset));
    return mapping->pCpu->BigEndian() ? SwapUnit(value, size) : value;
}

void WriteDevice(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* context) {
    auto* mapping = static_cast<Cpu::DeviceMapping*>(context);
    if (WordAccess(*mapping->pCpu, offset, size)) {
        const uint64_t unit = mapping->pCpu->BigEndian() ? SwapUnit(value, size) : value;
        mapping->pDevice->WriteRegister(static_cast<uint32_t>(offset), static_cast<uint32_t>(unit));
    }
}

// Failed fetches count as memory faults: a jump to an unmapped address is kMemoryFault, while
// kInstructionFault is kept for bytes that do not decode.
Cpu::Stop::Kind FaultKind(uc_err error) {
    switch (error) {
        case UC_ERR_READ_UNMAPPED:
        case UC_ERR_WRITE_UNMAPPED:
        case UC_ERR_FETCH_UNMAPPED:
        case UC_ERR_READ_PROT:
        case UC_ERR_WRITE_PROT:
        case UC_ERR_FETCH_PROT:
        case UC_ERR_READ_UNALIGNED:
        case UC_ERR_WRITE_UNALIGNED:
        case UC_ERR_FETCH_UNALIGNED:
            return Cpu::Stop::Kind::kMemoryFault;
        case UC_ERR_INSN_INVALID:
            return Cpu::Stop::Kind::kInstructionFault;
        default:
            return Cpu::Stop::Kind::kOtherFault;
    }
}

uint32_t Permissions(uint32_t access) {
    return ((access & kAccessRead) != 0 ? UC_PROT_READ : 0) |
           ((access & kAccessWrite) != 0 ? UC_PROT_WRITE : 0) |
           ((access & kAccessExecute) != 0 ? UC_PROT_EXEC : 0);
}

}  // namespace

// Both core classes run on the Cortex-R5 model: the R4 class in ARM state, the M3 in Thumb state. The M3's
// programs are Thumb-2 code of the subset that the R5 also executes; the M-class model of Unicorn 2.0.1 would
// not do, as it ignores UC_MODE_ARMBE8 (its loads stay little-endian), while the R5 model honours it in Thumb
// state as well.
Cpu::Cpu(CoreType core, bool bigEndian) : m_bBigEndian(bigEndian), m_bThumb(core == CoreType::kCortexM3) {
    // This engine is opened while the mapping list is still empty; AddMapping brings it each
    // mapping as it is made. Both vectors share their index, so they must grow together.
    m_vEngines.push_back(OpenEngine());
    m_vLastUse.push_back(0);
}

Cpu::~Cpu() = default;

std::unique_ptr<CodeEngine> Cpu::OpenEngine() {
    const int mode = (m_bThumb ? UC_MODE_THUMB : UC_MODE_ARM) | (m_bBigEndian ? UC_MODE_ARMBE8 : 0);
    uc_engine* opened = nullptr;
    Check(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(mode), &opened), "cannot create the CPU");
    // The CodeEngine owns the handle from here on, so a later failure in this function closes it.
    // The page lookup goes through `this` at each call: it sees mappings added later, but the Cpu
    // must stay at its address.
    auto engine = std::make_unique<CodeEngine>(opened, [this](uint32_t page) { return HostPage(page); });
    uc_ctl_set_cpu_model(opened, UC_CPU_ARM_CORTEX_R5);
    uc_ctl_exits_enable(opened);
    uc_hook hook;
    // A range whose begin (1) lies above its end (0) makes Unicorn call the hook for every
    // instruction, wherever it is.
    Check(
        uc_hook_add(opened, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::CountInstruction), this, 1, 0),
        "cannot count instructions");
    for (const Mapping& mapping : m_vMappings) {
        MapOnto(opened, mapping);
    }
    return engine;
}

uc_struct* Cpu::Current() const {
    return m_vEngines[m_uiCurrent]->Handle();
}

// Widens the regions to whole pages and joins neighbours; the set sorts the pages and removes
// those named twice. With pages of 0x1000 bytes, 0x0800 + 0x1000 and 0x2000 + 0x10 touch pages 0,
// 1 and 2 and give one run, 0x0000 + 0x3000.
std::vector<MemoryRegion> Cpu::PageRuns(const std::vector<MemoryRegion>& regions) {
    std::set<uint64_t> pages;
    for (const MemoryRegion& region : regions) {
        for (uint64_t page = region.uiStart / kPageSize;
             page * kPageSize < uint64_t{region.uiStart} + region.uiLength; ++page) {
            pages.insert(page);
        }
    }
    std::vector<MemoryRegion> runs;
    for (uint64_t page : pages) {
        if (!runs.empty() && uint64_t{runs.back().uiStart} + runs.back().uiLength == page * kPageSize) {
            runs.back().uiLength += kPageSize;
        } else {
            runs.push_back({static_cast<uint32_t>(page * kPageSize), kPageSize});
        }
    }
    return runs;
}

void Cpu::MapOnto(uc_struct* engine, const Mapping& mapping) {
    if (mapping.pDevice != nullptr) {
        Check(uc_mmio_map(engine, mapping.uiStart, mapping.uiLength, ReadDevice, mapping.pDevice, WriteDevice,
                          mapping.pDevice),
              FormatText("cannot map the device at 0x%08X", mapping.uiStart));
    } else {
        // Unicorn works on the host buffer itself, without a copy, so a store by one engine is at
        // once visible to the others and to HostBytes.
        Check(uc_mem_map_ptr(engine, mapping.uiStart, mapping.uiLength, Permissions(mapping.uiAccess),
                             mapping.pHostMemory),
              FormatText("cannot map memory at 0x%08X", mapping.uiStart));
    }
}

void Cpu::AddMapping(const Mapping& mapping) {
    for (const std::unique_ptr<CodeEngine>& engine : m_vEngines) {
        MapOnto(engine->Handle(), mapping);
    }
    m_vMappings.push_back(mapping);
}

void Cpu::Map(uint32_t start, uint32_t length, uint32_t access) {
    // The buffer starts zeroed, and its address holds when the vector grows, which the engines
    // rely on.
    m_vOwnedMemory.push_back(std::make_unique<uint8_t[]>(length));
    AddMapping({start, length, access, m_vOwnedMemory.back().get(), nullptr});
}

// The caller keeps ownership: the memory must neither move nor be freed while an engine may still
// use it.
void Cpu::MapHostMemory(uint32_t start, uint32_t length, uint32_t access, void* memory) {
    AddMapping({start, length, access, static_cast<uint8_t*>(memory), nullptr});
}

void Cpu::MapDevice(uint32_t start, uint32_t length, RegisterDevice& device) {
    // Allocated on its own because the engines keep its address as callback context; an element
    // stored in the vector directly would move when the vector grows.
    m_vDevices.push_back(std::make_unique<DeviceMapping>(DeviceMapping{this, &device}));
    AddMapping({start, length, kAccessRead | kAccessWrite, nullptr, m_vDevices.back().get()});
}

// Finds the host bytes only when a single mapping holds the whole range; a range across two
// adjoining mappings gives nullptr, as do devices and unmapped addresses. The ends are added in 64
// bits, so a range up to the top of the address space does not wrap to 0.
uint8_t* Cpu::HostBytes(uint32_t address, size_t size, bool writable) const {
    for (const Mapping& mapping : m_vMappings) {
        if (mapping.pHostMemory != nullptr && address >= mapping.uiStart &&
            uint64_t{address} + size <= uint64_t{mapping.uiStart} + mapping.uiLength) {
            const bool allowed = !writable || (mapping.uiAccess & kAccessWrite) != 0;
            return allowed ? mapping.pHostMemory + (address - mapping.uiStart) : nullptr;
        }
    }
    return nullptr;
}

const uint8_t* Cpu::HostPage(uint32_t page) const {
    return HostBytes(page, kPageSize, false);
}

void Cpu::CarryRegisters(uc_struct* to) const {
    // CPSR goes first, so that SP and LR are written with the new engine already in the mode they
    // were read in.
    const uint32_t status = ReadRegister(hostkit::CoreRegister::kStatus);
    Check(uc_reg_write(to, UnicornId(hostkit::CoreRegister::kStatus), &status),
          "cannot carry the CPU's registers over");
    for (unsigned index = 0; index < kCarriedRegisters; ++index) {
        const hostkit::CoreRegister reg = hostkit::GeneralRegister(index);
        const uint32_t value = ReadRegister(reg);
        Check(uc_reg_write(to, UnicornId(reg), &value), "cannot carry the CPU's registers over");
    }
    // ReadRegister strips bit 0 of the PC, yet Unicorn takes the Thumb state from that bit when
    // the PC is written. It is put back from CPSR: a Thumb PC of 0x1000 is written as 0x1001.
    const uint32_t pc = ProgramCounter() | ((status & hostkit::kCpsrThumb) != 0 ? 1u : 0u);
    Check(uc_reg_write(to, UnicornId(hostkit::CoreRegister::kPc), &pc),
          "cannot carry the CPU's registers over");
}

// A fresh engine replaces one that has translated enough; either takes over the registers. Nothing changes
// when opening or carrying over raises.
CodeEngine& Cpu::EngineFor(uint32_t pc) {
    // The vector's size stands for "none chosen yet"; the steps below run in order of preference
    // and each is skipped once an engine is found.
    size_t chosen = m_vEngines.size();
    for (size_t i = 0; i < m_vEngines.size() && chosen == m_vEngines.size(); ++i) {
        // With three engines and the second current (index 1), the order is 1, 2, 0. Staying on
        // the current engine saves carrying the registers.
        const size_t candidate = (m_uiCurrent + i) % m_vEngines.size();  // the current one first
        if (m_vEngines[candidate]->Knows(pc)) {
            chosen = candidate;
        }
    }
    for (size_t i = 0; i < m_vEngines.size() && chosen == m_vEngines.size(); ++i) {
        if (m_vEngines[i]->Fresh()) {
            chosen = i;
        }
    }
    // Only a full set gives up an engine: the one with the smallest run stamp, unused for longest.
    // Below the limit `chosen` stays at the size, which asks for a new engine further down.
    if (chosen == m_vEngines.size() && m_vEngines.size() == kKeptEngines) {
        chosen =
            static_cast<size_t>(std::min_element(m_vLastUse.begin(), m_vLastUse.end()) - m_vLastUse.begin());
    }
    const bool renew =
        chosen < m_vEngines.size() && m_vEngines[chosen]->Translated() >= m_ullRenewalThreshold;
    if (chosen == m_vEngines.size() || renew) {
        std::unique_ptr<CodeEngine> fresh = OpenEngine();
        // Reads from the current engine, which may be the very one being renewed, so this must
        // come before the old engine is destroyed and before m_uiCurrent changes.
        CarryRegisters(fresh->Handle());
        if (renew) {
            // Saved before the engine goes, so that the total from InstructionsTranslated does not
            // fall at a renewal.
            m_ullRetiredTranslations += m_vEngines[chosen]->Translated();
            m_vEngines[chosen] = std::move(fresh);
            ++m_ullRenewals;
        } else {
            m_vEngines.push_back(std::move(fresh));
            m_vLastUse.push_back(0);
        }
    } else if (chosen != m_uiCurrent) {
        CarryRegisters(m_vEngines[chosen]->Handle());
    }
    m_uiCurrent = chosen;
    m_vLastUse[chosen] = ++m_ullRuns;
    return *m_vEngines[chosen];
}

uint64_t Cpu::InstructionsTranslated() const {
    uint64_t translated = m_ullRetiredTranslations;
    for (const std::unique_ptr<CodeEngine>& engine : m_vEngines) {
        translated += engine->Translated();
    }
    return translated;
}

// Host memory is read and written directly: the engines see it as it is, and each drops the code of what
// changed before it runs again. An empty access touches nothing (its buffer may be null).
void Cpu::Read(uint32_t address, void* buffer, size_t size) const {
    if (size == 0) {
        return;
    }
    // A range inside one host mapping is copied directly; what HostBytes declines, such as a range
    // across two mappings, is left to the current engine.
    if (const uint8_t* bytes = HostBytes(address, size, false)) {
        std::memcpy(buffer, bytes, size);
    } else if (uc_mem_read(Current(), address, buffer, size) != UC_ERR_OK) {
        throw std::runtime_error(FormatText("no memory at 0x%08X (%zu bytes)", address, size));
    }
}

void Cpu::Write(uint32_t address, const void* buffer, size_t size) {
    if (size == 0) {
        return;
    }
    if (uint8_t* bytes = HostBytes(address, size, true)) {
        std::memcpy(bytes, buffer, size);
    } else if (uc_mem_write(Current(), address, buffer, size) != UC_ERR_OK) {
        throw std::runtime_error(FormatText("no memory at 0x%08X (%zu bytes)", address, size));
    }
}

uint32_t Cpu::ReadRegister(hostkit::CoreRegister reg) const {
    uint32_t value = 0;
    Check(uc_reg_read(Current(), UnicornId(reg), &value), "cannot read a CPU register");
    return reg == hostkit::CoreRegister::kPc ? value & ~1u : value;
}

void Cpu::WriteRegister(hostkit::CoreRegister reg, uint32_t value) {
    // Bit 0 is no part of the address. RunUntilStop adds it again at the start according to the
    // core type.
    const uint32_t written = reg == hostkit::CoreRegister::kPc ? value & ~1u : value;
    Check(uc_reg_write(Current(), UnicornId(reg), &written), "cannot write a CPU register");
}

uint32_t Cpu::ProgramCounter() const {
    return ReadRegister(hostkit::CoreRegister::kPc);
}

void Cpu::SetProgramCounter(uint32_t address) {
    WriteRegister(hostkit::CoreRegister::kPc, address);
}

// The first reason is kept, since a further bad access may follow before the engine has halted.
// The text lasts until the next run starts, which clears it.
void Cpu::Abort(const std::string& text) {
    if (m_sAbort.empty()) {
        m_sAbort = text;
    }
    uc_emu_stop(Current());
}

// m_ullInstructions runs on across runs, so the limit is a total: with 1000 counted and a budget
// of 100 it is 1100, and the 100th call of the run asks for the stop.
void Cpu::CountInstruction(uc_struct* engine, uint64_t, uint32_t, void* self) {
    Cpu* cpu = static_cast<Cpu*>(self);
    if (++cpu->m_ullInstructions >= cpu->m_ullRunLimit) {
        uc_emu_stop(engine);
    }
}

Cpu::Stop Cpu::RunUntilStop(const std::set<uint32_t>& breakpoints, uint64_t budget) {
    // Stop addresses must have bit 0 clear, also for Thumb code.
    std::set<uint32_t> stops;
    for (uint32_t address : breakpoints) {
        stops.insert(address & ~1u);
    }
    const uint32_t start = ProgramCounter();
    // EngineFor must come before Prepare: it recognises a program by comparing memory with the
    // engine's page copies, which Prepare brings up to date.
    CodeEngine& engine = EngineFor(start);
    engine.Prepare(start, stops);
    m_sAbort.clear();
    m_ullRunLimit = m_ullInstructions + budget;
    // The end address 0 has no effect, as the exits set by Prepare take its place. Zero for time
    // and count means no limit there; the budget is enforced by CountInstruction.
    const uc_err error = uc_emu_start(engine.Handle(), start | (m_bThumb ? 1u : 0u), 0, 0, 0);
    // Unicorn returns without an error also when it was stopped, so the PC tells whether a breakpoint was
    // hit.
    Stop stop;
    stop.uiPc = ProgramCounter();
    // Tested first because a run ended by Abort can return UC_ERR_OK and would otherwise look like
    // a plain stop.
    if (!m_sAbort.empty()) {
        stop.kind = Stop::Kind::kMemoryFault;
        stop.sReason = m_sAbort;
    } else if (error != UC_ERR_OK) {
        stop.kind = FaultKind(error);
        stop.sReason = uc_strerror(error);
    } else if (stops.count(stop.uiPc) == 0) {
        stop.kind = m_ullInstructions >= m_ullRunLimit ? Stop::Kind::kBudgetSpent : Stop::Kind::kStopped;
    }
    return stop;
}

}  // namespace sim
