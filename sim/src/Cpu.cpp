#include "sim/Cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "common/TextFormat.h"

namespace sim {
namespace {

constexpr uint32_t kThumbState = 1u << 5;  // CPSR.T
// The core registers a renewal carries over besides CPSR and the PC.
constexpr int kCarriedRegisters[] = {UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                                     UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                                     UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                                     UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR};

void Check(uc_err error, const std::string& what) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(what + ": " + uc_strerror(error));
    }
}

// Unicorn 2.0.1 hands memory-mapped I/O values of a BE8 engine over byte-swapped by access size.
uint64_t SwapUnit(uint64_t value, unsigned size) {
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
Cpu::Cpu(CoreType core, bool bigEndian)
    : m_bBigEndian(bigEndian), m_bThumb(core == CoreType::kCortexM3), m_pEngine(OpenEngine()) {}

void Cpu::EngineCloser::operator()(uc_struct* engine) const {
    uc_close(engine);
}

Cpu::Engine Cpu::OpenEngine() {
    const int mode = (m_bThumb ? UC_MODE_THUMB : UC_MODE_ARM) | (m_bBigEndian ? UC_MODE_ARMBE8 : 0);
    uc_engine* opened = nullptr;
    Check(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(mode), &opened), "cannot create the CPU");
    Engine engine(opened);
    uc_ctl_set_cpu_model(opened, UC_CPU_ARM_CORTEX_R5);
    uc_ctl_exits_enable(opened);
    uc_hook hook;
    Check(
        uc_hook_add(opened, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::CountInstruction), this, 1, 0),
        "cannot count instructions");
    // Called once per newly translated block: counts translation without a cost per executed instruction.
    Check(uc_hook_add(opened, &hook, UC_HOOK_EDGE_GENERATED, reinterpret_cast<void*>(&Cpu::CountTranslation),
                      this, 1, 0),
          "cannot count translated instructions");
    return engine;
}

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
    } else if (mapping.pHostMemory != nullptr) {
        Check(uc_mem_map_ptr(engine, mapping.uiStart, mapping.uiLength, Permissions(mapping.uiAccess),
                             mapping.pHostMemory),
              FormatText("cannot map memory at 0x%08X", mapping.uiStart));
    } else {
        Check(uc_mem_map(engine, mapping.uiStart, mapping.uiLength, Permissions(mapping.uiAccess)),
              FormatText("cannot map memory at 0x%08X", mapping.uiStart));
    }
}

void Cpu::AddMapping(const Mapping& mapping) {
    MapOnto(m_pEngine.get(), mapping);
    m_vMappings.push_back(mapping);
}

void Cpu::Map(uint32_t start, uint32_t length, uint32_t access) {
    AddMapping({start, length, access, nullptr, nullptr});
}

void Cpu::MapHostMemory(uint32_t start, uint32_t length, uint32_t access, void* memory) {
    AddMapping({start, length, access, memory, nullptr});
}

void Cpu::MapDevice(uint32_t start, uint32_t length, RegisterDevice& device) {
    m_vDevices.push_back(std::make_unique<DeviceMapping>(DeviceMapping{this, &device}));
    AddMapping({start, length, kAccessRead | kAccessWrite, nullptr, m_vDevices.back().get()});
}

void Cpu::Renew() {
    Engine fresh = OpenEngine();
    for (const Mapping& mapping : m_vMappings) {
        MapOnto(fresh.get(), mapping);
        if (mapping.pDevice == nullptr && mapping.pHostMemory == nullptr) {
            std::vector<uint8_t> contents(mapping.uiLength);
            Check(uc_mem_read(m_pEngine.get(), mapping.uiStart, contents.data(), contents.size()),
                  "cannot read memory to renew the CPU");
            Check(uc_mem_write(fresh.get(), mapping.uiStart, contents.data(), contents.size()),
                  "cannot write memory to renew the CPU");
        }
    }
    // CPSR first: its mode selects the bank that SP and LR are written to. The PC is written last, with the
    // Thumb bit of CPSR, since writing the PC sets the instruction set state.
    const uint32_t status = ReadRegister(UC_ARM_REG_CPSR);
    Check(uc_reg_write(fresh.get(), UC_ARM_REG_CPSR, &status), "cannot renew the CPU's registers");
    for (int id : kCarriedRegisters) {
        const uint32_t value = ReadRegister(id);
        Check(uc_reg_write(fresh.get(), id, &value), "cannot renew the CPU's registers");
    }
    const uint32_t pc = ProgramCounter() | ((status & kThumbState) != 0 ? 1u : 0u);
    Check(uc_reg_write(fresh.get(), UC_ARM_REG_PC, &pc), "cannot renew the CPU's registers");
    m_pEngine = std::move(fresh);
    m_ullTranslated = 0;
    ++m_ullRenewals;
}

void Cpu::Read(uint32_t address, void* buffer, size_t size) const {
    if (uc_mem_read(m_pEngine.get(), address, buffer, size) != UC_ERR_OK) {
        throw std::runtime_error(FormatText("no memory at 0x%08X (%zu bytes)", address, size));
    }
}

void Cpu::Write(uint32_t address, const void* buffer, size_t size) {
    const ByteRange changed = ChangedBytes(address, static_cast<const uint8_t*>(buffer), size);
    if (changed.first == changed.second) {
        return;
    }
    if (uc_mem_write(m_pEngine.get(), address, buffer, size) != UC_ERR_OK) {
        throw std::runtime_error(FormatText("no memory at 0x%08X (%zu bytes)", address, size));
    }
    // Unicorn keeps translated code across uc_mem_write: drop it, or a newly loaded program would run the old
    // one's instructions. Only the code of bytes that changed: an algorithm loaded again for every block,
    // whose data changed as it ran, keeps the translation of its code.
    uc_ctl_remove_cache(m_pEngine.get(), changed.first, changed.second);
}

// Compared a chunk at a time, so that a large write needs no copy of the memory it replaces. Memory that
// cannot be read counts as changed: the write then fails with its own text.
Cpu::ByteRange Cpu::ChangedBytes(uint32_t address, const uint8_t* bytes, size_t size) const {
    ByteRange changed{address, address};
    std::array<uint8_t, 4096> held;
    for (size_t done = 0; done < size; done += held.size()) {
        const size_t count = std::min(size - done, held.size());
        const uint8_t* written = bytes + done;
        if (uc_mem_read(m_pEngine.get(), address + done, held.data(), count) != UC_ERR_OK) {
            return {address, uint64_t{address} + size};
        }
        if (std::memcmp(held.data(), written, count) == 0) {
            continue;
        }
        size_t front = 0;
        while (held[front] == written[front]) {
            ++front;
        }
        size_t back = count;
        while (held[back - 1] == written[back - 1]) {
            --back;
        }
        const uint64_t chunk = uint64_t{address} + done;
        if (changed.first == changed.second) {
            changed.first = chunk + front;
        }
        changed.second = chunk + back;
    }
    return changed;
}

uint32_t Cpu::ReadRegister(int id) const {
    uint32_t value = 0;
    Check(uc_reg_read(m_pEngine.get(), id, &value), "cannot read a CPU register");
    return value;
}

void Cpu::WriteRegister(int id, uint32_t value) {
    Check(uc_reg_write(m_pEngine.get(), id, &value), "cannot write a CPU register");
}

uint32_t Cpu::ProgramCounter() const {
    return ReadRegister(UC_ARM_REG_PC) & ~1u;
}

void Cpu::SetProgramCounter(uint32_t address) {
    WriteRegister(UC_ARM_REG_PC, address & ~1u);
}

void Cpu::Abort(const std::string& text) {
    if (m_sAbort.empty()) {
        m_sAbort = text;
    }
    uc_emu_stop(m_pEngine.get());
}

void Cpu::CountInstruction(uc_struct* engine, uint64_t, uint32_t, void* self) {
    Cpu* cpu = static_cast<Cpu*>(self);
    if (++cpu->m_ullInstructions >= cpu->m_ullRunLimit) {
        uc_emu_stop(engine);
    }
}

void Cpu::CountTranslation(uc_struct*, uc_tb* block, uc_tb*, void* self) {
    static_cast<Cpu*>(self)->m_ullTranslated += block->icount;
}

Cpu::Stop Cpu::RunUntilStop(const std::set<uint32_t>& breakpoints, uint64_t budget) {
    if (m_ullTranslated >= m_ullRenewalThreshold) {
        Renew();
    }
    // Stop addresses must have bit 0 clear, also for Thumb code.
    std::set<uint32_t> stops;
    for (uint32_t address : breakpoints) {
        stops.insert(address & ~1u);
    }
    std::vector<uint64_t> exits(stops.begin(), stops.end());
    Check(uc_ctl_set_exits(m_pEngine.get(), exits.data(), exits.size()), "cannot set the breakpoints");
    DropCodeAtChangedStops(stops);
    m_sAbort.clear();
    m_ullRunLimit = m_ullInstructions + budget;
    const uc_err error = uc_emu_start(m_pEngine.get(), ProgramCounter() | (m_bThumb ? 1u : 0u), 0, 0, 0);
    // Unicorn returns without an error also when it was stopped, so the PC tells whether a breakpoint was
    // hit.
    Stop stop;
    stop.uiPc = ProgramCounter();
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

// Unicorn looks at its exits when it translates code: code translated for the last run's stops would run
// past a new one, or halt at one taken away. The code at every stop that came or went is dropped.
void Cpu::DropCodeAtChangedStops(const std::set<uint32_t>& stops) {
    std::vector<uint32_t> changed;
    std::set_symmetric_difference(stops.begin(), stops.end(), m_lastStops.begin(), m_lastStops.end(),
                                  std::back_inserter(changed));
    for (const uint32_t address : changed) {
        uc_ctl_remove_cache(m_pEngine.get(), uint64_t{address}, uint64_t{address} + 4);
    }
    m_lastStops = stops;
}

}  // namespace sim
