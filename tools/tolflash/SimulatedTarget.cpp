/*
 * Opens a simulated chip as a flashkit target: the request's fields are handed to toolkit's chip,
 * and flashkit's device target then works over that chip's device. The chip itself answers for
 * keeping the flash contents and for where kept bytes go.
 */
#include "SimulatedTarget.h"

#include "flashkit/SimulatedDeviceTarget.h"
#include "toolkit/SimulatedChip.h"

namespace tolflash {

using toolkit::SimulatedChip;
using toolkit::SimulatedChipRequest;

namespace {

SimulatedChipRequest ChipRequest(const SimulatedTargetRequest& request) {
    return {request.sChip, request.sStateFile, request.bFresh, request.bWaitForState, "tolflash"};
}

// The chip, made before the target over its device and gone after it.
struct ChipOwner {
    ChipOwner(const SimulatedTargetRequest& request, const SimulatedChip::WaitNotice& onWait)
        : m_chip(ChipRequest(request), onWait) {}
    SimulatedChip m_chip;
};

// Bases are built in the order listed, whatever the initialiser list says, and destroyed in
// reverse. ChipOwner therefore has to stay first, or m_chip.Device() would be called on a chip not
// yet built.
class SimulatedTarget : private ChipOwner, public flashkit::SimulatedDeviceTarget {
  public:
    SimulatedTarget(const SimulatedTargetRequest& request, const SimulatedChip::WaitNotice& onWait)
        : ChipOwner(request, onWait), SimulatedDeviceTarget(m_chip.Device(), request.sInstallDirectory) {}

    void KeepFlashContents() override { m_chip.KeepFlashContents(); }
    // Beside the chip's state file.
    std::string KeptBytesFile() const override { return m_chip.StateFile() + ".kept"; }
};

}  // namespace

std::unique_ptr<flashkit::Target> OpenSimulatedTarget(const SimulatedTargetRequest& request,
                                                      const SimulatedChip::WaitNotice& onWait) {
    return std::make_unique<SimulatedTarget>(request, onWait);
}

}  // namespace tolflash
