// A simulated chip: its CPU with the memory map of the chip description, the flash controller model and the
// fault injector. Flash contents can be saved to and loaded from a state file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>

#include "sim/ChipDescription.h"
#include "sim/Cpu.h"
#include "sim/FaultInjector.h"
#include "sim/FlashController.h"
#include "sim/FlashLayout.h"
#include "sim/FlashMemory.h"

namespace sim {

class SimulatedDevice {
  public:
    explicit SimulatedDevice(ChipDescription chip);
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    const ChipDescription& Chip() const { return m_chip; }
    const FlashLayout& Layout() const { return m_layout; }
    bool BigEndian() const { return m_chip.bBigEndian; }
    Cpu& Processor() { return m_cpu; }
    FaultInjector& Faults() { return m_faults; }

    // Memory as a debugger reaches it, bytes in the target's byte order. Flash cells change only through the
    // flash controller, whose registers are reached as aligned 32-bit words. Raises std::runtime_error.
    void ReadMemory(uint32_t address, void* buffer, size_t size);
    void WriteMemory(uint32_t address, const void* buffer, size_t size);
    // Raises what WriteMemory would raise for a write of `size` bytes at `address`, writing nothing.
    void CheckWritable(uint32_t address, size_t size) const;

    // Runs the CPU (Cpu::RunUntilStop).
    Cpu::Stop RunUntilStop(const std::set<uint32_t>& breakpoints, uint64_t budget) {
        return m_cpu.RunUntilStop(breakpoints, budget);
    }
    // CPU registers cleared (PC 0), controller and register pages back to their reset values; RAM and flash
    // keep their contents.
    void Reset();

    // Changes flash cells directly, bypassing the controller: for tests that corrupt flash contents.
    void OverwriteFlash(uint32_t address, const void* data, size_t size);
    // Every flash cell erased (0xFF), as a new chip comes.
    void EraseAllFlash();

    // Flash contents (every data and correction cell) to and from a state file. LoadState refuses a file that
    // is not a state file, was made for another flash layout, is truncated or goes on after its last cell
    // range, and then leaves the flash unchanged. SaveState to a path replaces the file as a whole: a failure
    // leaves the old file untouched. Raise std::runtime_error.
    void SaveState(std::ostream& out) const;
    void LoadState(std::istream& in);
    void SaveState(const std::string& path) const;
    void LoadState(const std::string& path);

  private:
    bool InController(uint32_t address, size_t size) const;
    // Register offset of a controller access; raises unless it is made of aligned words inside the
    // controller.
    uint32_t ControllerOffset(uint32_t address, size_t size) const;
    void SetRegistersToReset();

    ChipDescription m_chip;
    FlashLayout m_layout;
    FlashMemory m_flash;
    FaultInjector m_faults;
    Cpu m_cpu;
    FlashController m_controller;
};

}  // namespace sim
