#include "flashkit/SimulatedDeviceTarget.h"

#include "toolkit/SimulatedChip.h"

namespace flashkit {

SimulatedDeviceTarget::SimulatedDeviceTarget(sim::SimulatedDevice& device,
                                             const std::string& installDirectory)
    : m_device(device), m_host(device, installDirectory) {}

std::string SimulatedDeviceTarget::Name() const {
    return m_device.Chip().sName;
}

std::string SimulatedDeviceTarget::CpuIsaName() const {
    return toolkit::CpuIsaNameOf(m_device.Chip().core);
}

}  // namespace flashkit
