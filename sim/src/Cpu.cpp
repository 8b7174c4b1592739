#include "sim/Cpu.h"

#include <unicorn/unicorn.h>

#include <stdexcept>
#include <vector>

#include "boundary/TextFormat.h"

namespace sim {
namespace {

constexpr uint64_t kPageSize = 0x1000;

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
    int mode = m_bThumb ? UC_MODE_THUMB : UC_MODE_ARM;
    if (bigEndian) {
        mode |= UC_MODE_ARMBE8;
    }
    Check(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(mode), &m_pEngine), "cannot create the CPU");
    uc_ctl_set_cpu_model(m_pEngine, UC_CPU_ARM_CORTEX_R5);
    uc_ctl_exits_enable(m_pEngine);
    uc_hook hook;
    Check(uc_hook_add(m_pEngine, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::CountInstruction), this,
                      1, 0),
          "cannot count instructions");
}

Cpu::~Cpu() {
    uc_close(m_pEngine);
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
            runs.back().uiLength += static_cast<uint32_t>(kPageSize);
        } else {
            runs.push_back({static_cast<uint32_t>(page * kPageSize), static_cast<uint32_t>(kPageSize)});
        }
    }
    return runs;
}

void Cpu::Map(uint32_t start, uint32_t length, uint32_t access) {
    Check(uc_mem_map(m_pEngine, start, length, Permissions(access)),
          FormatText("cannot map memory at 0x%08X", start));
}

void Cpu::MapHostMemory(uint32_t start, uint32_t length, uint32_t access, void* memory) {
    Check(uc_mem_map_ptr(m_pEngine, start, length, Permissions(access), memory),
          FormatText("cannot map memory at 0x%08X", start));
}

void Cpu::MapDevice(uint32_t start, uint32_t length, RegisterDevice& device) {
    m_vDevices.push_back(std::make_unique<DeviceMapping>(DeviceMapping{this, &device}));
    Check(uc_mmio_map(m_pEngine, start, length, ReadDevice, m_vDevices.back().get(), WriteDevice,
                      m_vDevices.back().get()),
          FormatText("cannot map the device at 0x%08X", start));
}

void Cpu::Read(uint32_t address, void* buffer, size_t size) const {
    if (uc_mem_read(m_pEngine, address, buffer, size) != UC_ERR_OK) {
        throw std::runtime_error(FormatText("no memory at 0x%08X (%zu bytes)", address, size));
    }
}

void Cpu::Write(uint32_t address, const void* buffer, size_t size) {
    if (uc_mem_write(m_pEngine, address, buffer, size) != UC_ERR_OK) {
        throw std::runtime_error(FormatText("no memory at 0x%08X (%zu bytes)", address, size));
    }
    // Unicorn keeps translated code across uc_mem_write: drop it, or a newly loaded program would run the old
    // one's instructions.
    uc_ctl_remove_cache(m_pEngine, uint64_t{address}, uint64_t{address} + size);
}

uint32_t Cpu::ReadRegister(int id) const {
    uint32_t value = 0;
    Check(uc_reg_read(m_pEngine, id, &value), "cannot read a CPU register");
    return value;
}

void Cpu::WriteRegister(int id, uint32_t value) {
    Check(uc_reg_write(m_pEngine, id, &value), "cannot write a CPU register");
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
    uc_emu_stop(m_pEngine);
}

void Cpu::CountInstruction(uc_struct* engine, uint64_t, uint32_t, void* self) {
    Cpu* cpu = static_cast<Cpu*>(self);
    if (++cpu->m_ullInstructions >= cpu->m_ullRunLimit) {
        uc_emu_stop(engine);
    }
}

std::string Cpu::Run(const std::set<uint32_t>& breakpoints, uint64_t budget) {
    // Stop addresses must have bit 0 clear, also for Thumb code.
    std::set<uint32_t> stops;
    for (uint32_t address : breakpoints) {
        stops.insert(address & ~1u);
    }
    std::vector<uint64_t> exits(stops.begin(), stops.end());
    Check(uc_ctl_set_exits(m_pEngine, exits.data(), exits.size()), "cannot set the breakpoints");
    m_sAbort.clear();
    m_ullRunLimit = m_ullInstructions + budget;
    const uc_err error = uc_emu_start(m_pEngine, ProgramCounter() | (m_bThumb ? 1u : 0u), 0, 0, 0);
    // Unicorn returns without an error also when it was stopped, so the PC tells whether a breakpoint was
    // hit.
    const uint32_t pc = ProgramCounter();
    if (!m_sAbort.empty()) {
        return FormatText("Target stopped at PC 0x%08X: %s", pc, m_sAbort.c_str());
    }
    if (error != UC_ERR_OK) {
        return FormatText("Target stopped at PC 0x%08X: %s", pc, uc_strerror(error));
    }
    if (stops.count(pc) != 0) {
        return "";
    }
    if (m_ullInstructions >= m_ullRunLimit) {
        return FormatText("Target did not reach a breakpoint within %llu instructions (PC 0x%08X)",
                          static_cast<unsigned long long>(budget), pc);
    }
    return FormatText("Target stopped at PC 0x%08X without reaching a breakpoint", pc);
}

}  // namespace sim
