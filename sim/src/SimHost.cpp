/*
 * Joins a simulated device to the debugger host, adds the port's instruction count to the host's
 * call counters and flushes the host before handing out the device.
 */
#include "sim/SimHost.h"

namespace sim {

std::string BuiltTreeDirectory() {
    return TOLVARIC_BUILT_TREE;
}

// SimPortOwner must be constructed first, because DebuggerHost is given m_simPort in its own
// constructor.
SimHost::SimHost(SimulatedDevice& device, std::string installDirectory)
    : SimPortOwner(device), DebuggerHost(m_simPort, std::move(installDirectory)) {}

HostCounters SimHost::Counters() const {
    HostCounters counters;
    static_cast<hostkit::CallCounters&>(counters) = DebuggerHost::Counters();
    counters.ullInstructions = m_simPort.InstructionsExecuted();
    return counters;
}

void SimHost::ResetCounters() {
    DebuggerHost::ResetCounters();
    m_simPort.ResetInstructionCount();
}

SimulatedDevice& SimHost::Device() {
    Flush();
    return m_simPort.Device();
}

}  // namespace sim
