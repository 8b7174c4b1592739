// Runs the simulated CPU for a client: breakpoints are the simulator's run exits, so memory never changes
// for them; a step runs one instruction; a continue runs in bounded slices and asks between them whether
// to stop, so that the client's interrupt ends even an endless loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "StopReply.h"
#include "sim/SimulatedDevice.h"

namespace tolsim {

class Execution {
  public:
    explicit Execution(sim::SimulatedDevice& device) : m_device(device) {}

    // Addresses without the Thumb bit; a breakpoint set twice is one.
    void SetBreakpoint(uint32_t address) { m_breakpoints.insert(address & ~1u); }
    void ClearBreakpoint(uint32_t address) { m_breakpoints.erase(address & ~1u); }

    // One instruction, also from an address with a breakpoint.
    TargetStop Step();
    // Until a breakpoint or a fault, or until `interrupted` says so (a halt with kInterrupt). A breakpoint at
    // the PC itself is stepped over first.
    TargetStop Continue(const std::function<bool()>& interrupted);
    // The chip's reset, the CPU halted at its reset PC.
    void Reset();
    // The reason of the last halt, with the PC where the CPU stands now.
    TargetStop LastStop() const;

  private:
    sim::Cpu::Stop RunCpu(const std::set<uint32_t>& stops, uint64_t budget);
    // Records the halt that `stop` is for the client.
    TargetStop Halt(const sim::Cpu::Stop& stop);
    // The last halt's signal at `pc`, with the CPSR as it stands.
    TargetStop Stopped(uint32_t pc) const;
    std::set<uint32_t> BreakpointsBut(uint32_t address) const;

    sim::SimulatedDevice& m_device;
    std::set<uint32_t> m_breakpoints;
    StopSignal m_lastSignal = StopSignal::kTrap;
};

}  // namespace tolsim
