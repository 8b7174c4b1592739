// A simulated device as a target: the project's debugger host over the device (SimHost), as the command-line
// host drives a simulated chip and the simulated chip's GDB server runs a flash request from GDB. Its core
// never runs without a host, so a reset to run halts it too.
#pragma once

#include <string>

#include "flashkit/Target.h"
#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"

namespace flashkit {

class SimulatedDeviceTarget : public Target {
  public:
    // The host reports `installDirectory` (which ends in a separator) from GetInstallDirectory.
    SimulatedDeviceTarget(sim::SimulatedDevice& device, const std::string& installDirectory);

    hostkit::DebuggerHost& Host() override { return m_host; }
    std::string Name() const override;
    std::string CpuIsaName() const override;
    bool BigEndian() const override { return m_device.BigEndian(); }
    void Reset(ResetMode mode) override { ResetThrough(m_host.Port(), mode); }
    bool CoreRunsOnItsOwn() const override { return false; }

  private:
    sim::SimulatedDevice& m_device;
    sim::SimHost m_host;
};

}  // namespace flashkit
