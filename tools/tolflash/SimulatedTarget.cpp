// The simulated chip as tolflash's target: the chip (its flash in a locked state file) behind a SimHost.
#include "PortReset.h"
#include "Target.h"
#include "sim/SimHost.h"
#include "toolkit/SimulatedChip.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::CpuIsaNameOf;
using toolkit::ExitCode;
using toolkit::SimulatedChip;
using toolkit::SimulatedChipRequest;
using toolkit::ToolError;

namespace {

SimulatedChipRequest ChipRequest(const SimulatedTargetRequest& request) {
    return {request.sChip, request.sStateFile, request.bFresh, request.bWaitForState, "tolflash"};
}

class SimulatedTarget : public Target {
  public:
    SimulatedTarget(const SimulatedTargetRequest& request, const SimulatedChip::WaitNotice& onWait)
        : m_chip(ChipRequest(request), onWait), m_host(m_chip.Device(), request.sInstallDirectory) {}

    IFlashHost& Host() override { return m_host; }
    void SetProperty(const std::string& name, const std::string& value) override {
        m_host.SetOption(name, value);
    }
    std::string Name() const override { return m_chip.Device().Chip().sName; }
    std::string CpuIsaName() const override { return CpuIsaNameOf(m_chip.Device().Chip().core); }
    bool BigEndian() const override { return m_chip.Device().BigEndian(); }
    void KeepFlashContents() override { m_chip.KeepFlashContents(); }
    std::string KeptBytesFile() const override { return m_chip.StateFile() + ".kept"; }
    void Reset(ResetMode mode) override { ResetThroughPort(m_host, m_host.Port(), mode); }
    bool CoreRunsOnItsOwn() const override { return false; }

  private:
    SimulatedChip m_chip;
    sim::SimHost m_host;
};

}  // namespace

std::unique_ptr<Target> OpenSimulatedTarget(const SimulatedTargetRequest& request,
                                            const SimulatedChip::WaitNotice& onWait) {
    return std::make_unique<SimulatedTarget>(request, onWait);
}

}  // namespace tolflash
