/*
 * Drives the simulated CPU in bounded runs and turns each run's end into the stop that the client
 * is told. Step and Continue both go through RunCpu, and a halt records its signal so that
 * LastStop can repeat it later. The CPSR is read from the CPU when a stop is built, so a stop must
 * be built after the run it describes.
 */
#include "Execution.h"

#include "CoreRegisters.h"

namespace tolsim {
namespace {

// A run stops in front of the instruction that would pass its budget and counts that one too: a budget of
// two executes one instruction.
constexpr uint64_t kOneInstruction = 2;
// Instructions between two looks at the client: a few milliseconds of simulation.
constexpr uint64_t kSliceInstructions = 100'000;

// A spent budget falls under the default, which is how a finished step becomes a trap.
StopSignal SignalOf(sim::Cpu::Stop::Kind kind) {
    switch (kind) {
        case sim::Cpu::Stop::Kind::kMemoryFault:
            return StopSignal::kSegmentation;
        case sim::Cpu::Stop::Kind::kInstructionFault:
        case sim::Cpu::Stop::Kind::kOtherFault:
            return StopSignal::kIllegal;
        default:
            return StopSignal::kTrap;
    }
}

}  // namespace

sim::Cpu::Stop Execution::RunCpu(const std::set<uint32_t>& stops, uint64_t budget) {
    return m_device.RunUntilStop(stops, budget);
}

TargetStop Execution::Halt(const sim::Cpu::Stop& stop) {
    m_lastSignal = SignalOf(stop.kind);
    return Stopped(stop.uiPc);
}

TargetStop Execution::Stopped(uint32_t pc) const {
    return {m_lastSignal, pc, ReadCoreRegister(m_device.Processor(), kStatusNumber)};
}

// Works on a copy, so the breakpoint is passed over for one run and stays set.
std::set<uint32_t> Execution::BreakpointsBut(uint32_t address) const {
    std::set<uint32_t> stops = m_breakpoints;
    stops.erase(address);
    return stops;
}

TargetStop Execution::Step() {
    return Halt(RunCpu(BreakpointsBut(m_device.Processor().ProgramCounter()), kOneInstruction));
}

TargetStop Execution::Continue(const std::function<bool()>& interrupted) {
    const uint32_t pc = m_device.Processor().ProgramCounter();
    if (m_breakpoints.count(pc) != 0) {
        const sim::Cpu::Stop stepped = RunCpu(BreakpointsBut(pc), kOneInstruction);
        // Anything but a spent budget means the single step itself halted, for example on a fault,
        // and the slices must not start.
        if (stepped.kind != sim::Cpu::Stop::Kind::kBudgetSpent) {
            return Halt(stepped);
        }
    }
    for (;;) {
        const sim::Cpu::Stop stop = RunCpu(m_breakpoints, kSliceInstructions);
        if (stop.kind != sim::Cpu::Stop::Kind::kBudgetSpent) {
            return Halt(stop);
        }
        // Asked only after a full slice, so a breakpoint or fault within the slice is reported
        // ahead of the interrupt.
        if (interrupted()) {
            m_lastSignal = StopSignal::kInterrupt;
            return Stopped(stop.uiPc);
        }
    }
}

// Breakpoints survive a reset; only the recorded signal goes back to a trap.
void Execution::Reset() {
    m_device.Reset();
    m_lastSignal = StopSignal::kTrap;
}

TargetStop Execution::LastStop() const {
    return Stopped(m_device.Processor().ProgramCounter());
}

}  // namespace tolsim
