/*
 * Presents a simulated device owned elsewhere as a flash target, through a debugger host working
 * on that same device, so what is programmed stays in the chip once the target is gone.
 */
#include "ChipFlashTarget.h"

#include "sim/SimHost.h"
#include "toolkit/SimulatedChip.h"

namespace tolsim {
namespace {

class ChipFlashTarget : public flashkit::FlashTarget {
  public:
    ChipFlashTarget(sim::SimulatedDevice& device, const std::string& installDirectory)
        : m_device(device), m_host(device, installDirectory) {}

    hostkit::DebuggerHost& Host() override { return m_host; }
    std::string Name() const override { return m_device.Chip().sName; }
    std::string CpuIsaName() const override { return toolkit::CpuIsaNameOf(m_device.Chip().core); }

  private:
    // A reference: the device must outlive the target.
    sim::SimulatedDevice& m_device;
    sim::SimHost m_host;
};

}  // namespace

// Each call makes a new host for the given install directory, and the caller owns the result.
std::unique_ptr<flashkit::FlashTarget> OpenChipFlashTarget(sim::SimulatedDevice& device,
                                                           const std::string& installDirectory) {
    return std::make_unique<ChipFlashTarget>(device, installDirectory);
}

}  // namespace tolsim
