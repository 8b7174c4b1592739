#include "sim/SimPort.h"

#include "common/TextFormat.h"

namespace sim {
namespace {

using hostkit::CoreRegister;

// Every failure of the device is one of the port's.
template <typename Operation>
auto AsPortError(Operation&& operation) {
    // Exceptions outside the std::runtime_error family, such as std::bad_alloc, pass through
    // unchanged.
    try {
        return operation();
    } catch (const std::runtime_error& error) {
        throw hostkit::PortError(error.what());
    }
}

}  // namespace

std::vector<hostkit::MemoryRange> SimPort::Ram() const {
    std::vector<hostkit::MemoryRange> ram;
    for (const MemoryRegion& region : m_device.Chip().vRam) {
        ram.push_back({region.uiStart, region.uiLength});
    }
    return ram;
}

void SimPort::CheckWritable(uint32_t address, size_t count) const {
    AsPortError([&] { m_device.CheckWritable(address, count); });
}

void SimPort::ReadMemory(uint32_t address, uint8_t* bytes, size_t count) {
    AsPortError([&] { m_device.ReadMemory(address, bytes, count); });
}

void SimPort::WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) {
    AsPortError([&] { m_device.WriteMemory(address, bytes, count); });
}

uint32_t SimPort::ReadRegister(CoreRegister reg) {
    Cpu& cpu = m_device.Processor();
    return AsPortError([&] { return cpu.ReadRegister(reg); });
}

void SimPort::WriteRegister(CoreRegister reg, uint32_t value) {
    Cpu& cpu = m_device.Processor();
    AsPortError([&] { cpu.WriteRegister(reg, value); });
}

// The time limit is ignored; the instruction budget bounds the run instead. Without a start
// address the run goes on from the current PC.
hostkit::Halt SimPort::Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds) {
    if (startAt) {
        WriteRegister(CoreRegister::kPc, *startAt);
    }
    // The processor's count runs on from one call to the next, so only the difference belongs to
    // this run: 1000 before and 1250 after add 250.
    const uint64_t before = m_device.Processor().InstructionsExecuted();
    const Cpu::Stop stop = AsPortError([&] { return m_device.RunUntilStop(m_breakpoints, m_ullBudget); });
    m_ullInstructions += m_device.Processor().InstructionsExecuted() - before;
    hostkit::Halt halt;
    halt.uiPc = stop.uiPc;
    halt.sDetail = stop.sReason;
    switch (stop.kind) {
        case Cpu::Stop::Kind::kBreakpoint:
            halt.reason = hostkit::HaltReason::kBreakpoint;
            break;
        case Cpu::Stop::Kind::kBudgetSpent:
            halt.reason = hostkit::HaltReason::kTimeout;
            // The budget replaces the processor's own stop text, so the user sees how far the run
            // was allowed to go.
            halt.sDetail = FormatText("%llu instructions", static_cast<unsigned long long>(m_ullBudget));
            break;
        case Cpu::Stop::Kind::kStopped:
            halt.reason = hostkit::HaltReason::kOther;
            break;
        // A kind of stop not listed above counts as a fault.
        default:
            halt.reason = hostkit::HaltReason::kFault;
            break;
    }
    return halt;
}

void SimPort::Reset(hostkit::ResetMode) {
    AsPortError([&] { m_device.Reset(); });
}

}  // namespace sim
