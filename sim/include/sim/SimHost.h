// A debugger host over a simulated device: the project's DebuggerHost driving the chip through its SimPort,
// which is all the IFlashHost the plug-in needs; plus what only the simulator can tell (instructions run).
#pragma once

#include <cstdint>
#include <string>

#include "hostkit/DebuggerHost.h"
#include "sim/SimPort.h"
#include "sim/SimulatedDevice.h"
#include "tolvaric/HostRegisterIds.h"

namespace sim {

using hostkit::kFirstCoreRegisterId;
using tolvaric::kProgramCounterId;
using tolvaric::kStatusRegisterId;
constexpr uint64_t kHostRegisterId = tolvaric::kDapRegisterId;

// The configuration tree assembled by the build (its directory, ending in a separator).
std::string BuiltTreeDirectory();

struct HostCounters : hostkit::CallCounters {
    uint64_t ullInstructions = 0;  // target instructions executed by Run
};

namespace detail {
// The port, made before the host that drives it and gone after it.
struct SimPortOwner {
    explicit SimPortOwner(SimulatedDevice& device) : m_simPort(device) {}
    SimPort m_simPort;
};
}  // namespace detail

class SimHost : private detail::SimPortOwner, public hostkit::DebuggerHost {
  public:
    explicit SimHost(SimulatedDevice& device, std::string installDirectory = BuiltTreeDirectory());

    void SetInstructionBudget(uint64_t budget) { m_simPort.SetInstructionBudget(budget); }
    HostCounters Counters() const;
    void ResetCounters();
    // The port the host drives the device through.
    hostkit::TargetPort& Port() { return m_simPort; }
    // The device, with every write the host holds already made.
    SimulatedDevice& Device();
};

}  // namespace sim
