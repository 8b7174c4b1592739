// A target port in front of another that watches how the runs of the flash algorithms end. A core that takes
// a fault before any run has reached its breakpoint is likely not the core the host took it for (another
// instruction set, another byte order): the algorithms fail at their first instructions.
#pragma once

#include "hostkit/TargetPort.h"

namespace tolflash {

class RunWatchingPort : public hostkit::TargetPort {
  public:
    explicit RunWatchingPort(hostkit::TargetPort& inner) : m_inner(inner) {}

    // A run ended at a fault, and none has reached its breakpoint before.
    bool FaultedBeforeAnyBreakpoint() const { return m_bFaultFirst; }

    bool BigEndian() const override { return m_inner.BigEndian(); }
    hostkit::CoreProfile Profile() const override { return m_inner.Profile(); }
    std::vector<hostkit::MemoryRange> Ram() const override { return m_inner.Ram(); }
    bool BreakpointsKeepMemory() const override { return m_inner.BreakpointsKeepMemory(); }
    size_t LargestAccess() const override { return m_inner.LargestAccess(); }
    void CheckWritable(uint32_t address, size_t count) const override {
        m_inner.CheckWritable(address, count);
    }
    void ReadMemory(uint32_t address, uint8_t* bytes, size_t count) override {
        m_inner.ReadMemory(address, bytes, count);
    }
    void WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) override {
        m_inner.WriteMemory(address, bytes, count);
    }
    uint32_t ReadRegister(hostkit::CoreRegister reg) override { return m_inner.ReadRegister(reg); }
    void WriteRegister(hostkit::CoreRegister reg, uint32_t value) override {
        m_inner.WriteRegister(reg, value);
    }
    void SetBreakpoint(uint32_t address) override { m_inner.SetBreakpoint(address); }
    void ClearBreakpoint(uint32_t address) override { m_inner.ClearBreakpoint(address); }
    hostkit::Halt Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds timeout) override;
    void Reset(hostkit::ResetMode mode) override { m_inner.Reset(mode); }

  private:
    hostkit::TargetPort& m_inner;
    bool m_bReachedBreakpoint = false;
    bool m_bFaultFirst = false;
};

}  // namespace tolflash
