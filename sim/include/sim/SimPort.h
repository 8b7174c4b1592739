// The simulated chip as a target port: what a debugger host needs of a target, done on the simulated device.
// A run is bounded by a number of instructions instead of by time, so that a runaway algorithm ends the same
// way however fast the machine is.
#pragma once

#include <cstdint>
#include <set>

#include "hostkit/TargetPort.h"
#include "sim/SimulatedDevice.h"

namespace sim {

// Instructions a run may take before it is taken for a runaway algorithm.
constexpr uint64_t kDefaultInstructionBudget = 200'000'000;

class SimPort : public hostkit::TargetPort {
  public:
    explicit SimPort(SimulatedDevice& device) : m_device(device) {}

    void SetInstructionBudget(uint64_t budget) { m_ullBudget = budget; }
    // Instructions the runs through this port executed.
    uint64_t InstructionsExecuted() const { return m_ullInstructions; }
    void ResetInstructionCount() { m_ullInstructions = 0; }
    SimulatedDevice& Device() { return m_device; }

    bool BigEndian() const override { return m_device.BigEndian(); }
    // The simulated CPU is the Cortex-R5 model for every chip (the M3 runs its Thumb-2 code there): CPSR.
    hostkit::CoreProfile Profile() const override { return hostkit::CoreProfile::kRClass; }
    std::vector<hostkit::MemoryRange> Ram() const override;
    bool BreakpointsKeepMemory() const override { return true; }
    size_t LargestAccess() const override { return 0; }
    void CheckWritable(uint32_t address, size_t count) const override;
    void ReadMemory(uint32_t address, uint8_t* bytes, size_t count) override;
    void WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) override;
    uint32_t ReadRegister(hostkit::CoreRegister reg) override;
    void WriteRegister(hostkit::CoreRegister reg, uint32_t value) override;
    void SetBreakpoint(uint32_t address) override { m_breakpoints.insert(address); }
    void ClearBreakpoint(uint32_t address) override { m_breakpoints.erase(address); }
    hostkit::Halt Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds timeout) override;
    // The core stays halted in either mode: it runs only when the host resumes it.
    void Reset(hostkit::ResetMode mode) override;

  private:
    SimulatedDevice& m_device;
    std::set<uint32_t> m_breakpoints;
    uint64_t m_ullBudget = kDefaultInstructionBudget;
    uint64_t m_ullInstructions = 0;
};

}  // namespace sim
