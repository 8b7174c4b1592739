// Sweeps one operation of the plug-in over the simulated chip: its clean run is recorded, then each of its
// host calls fails in turn, in each way a host can fail. Every case is checked for what the user is told, for
// what the target and the host are left with, and for the operation run again without faults: it must succeed
// and leave the right flash. One chip and one plug-in device serve all cases of the operation; the chip's
// flash, the target's state and the options are put back before each case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaultyHost.h"
#include "FlashPicture.h"
#include "PluginDevice.h"
#include "SweepOutcome.h"
#include "TempDirectory.h"
#include "sim/SimHost.h"

namespace sweep {

struct SweptOperation {
    std::string sName;
    std::vector<std::pair<std::string, std::string>> vOptions;  // over the sweep options
    Operation prepare;  // what the operation needs first, run without faults before it (may be empty)
    Operation run;
    FlashPicture before;  // painted before each case
    FlashPicture after;   // held after a successful run
    bool bSavesPc = false;
    std::string sReportText;  // the profiling report holds it after a successful run; "": no report
};

class HostCallSweep {
  public:
    explicit HostCallSweep(SweptOperation operation);

    SweepOutcome Run();

  private:
    // The fault of one case: call number uiCall of the operation fails `way`.
    struct Fault {
        size_t uiCall = 0;
        FaultWay way = FaultWay::kErrorText;
    };

    void StartCase();
    // The operation after its preparation, with `fault` when given; only the operation's own calls are
    // journaled.
    std::string RunOperation(const std::optional<Fault>& fault);
    std::vector<std::string> CheckFailure(const Fault& fault, const std::string& answer);
    // Runs the operation without faults: it must succeed and leave the right flash, no breakpoint and no open
    // progress.
    std::vector<std::string> CheckCleanRun();
    std::string ExpectedAnswer(const HostCall& failed, FaultWay way) const;
    std::string ReportPath() const { return m_directory.Path() + "profile.txt"; }

    SweptOperation m_operation;
    test_support::TempDirectory m_directory;
    sim::SimulatedDevice m_chip;
    sim::SimHost m_host;
    FaultyHost m_faulty;
    PluginDevice m_device;
    int m_iOpenProgress = 0;
    std::vector<HostCall> m_clean;
};

}  // namespace sweep
