// The simulated chip as tolflash's target: the chip, its flash in a state file that the run locks, that keeps
// the flash contents between runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "flashkit/Target.h"

namespace tolflash {

struct SimulatedTargetRequest {
    std::string sChip;              // a shipped chip's name, or the path of a chip file (.toml)
    std::string sStateFile;         // empty: the chip's file in the user's state directory
    bool bFresh = false;            // start with erased flash instead of the state file's contents
    bool bWaitForState = false;     // wait while another run holds the state file, instead of failing
    std::string sInstallDirectory;  // reported from GetInstallDirectory; ends in a separator
};

// Throws an input error for an unknown chip, an unreadable chip file or a state file that cannot be used or
// that another run holds; `onWait` is told the state file and the run that holds it before a wait for it.
std::unique_ptr<flashkit::Target> OpenSimulatedTarget(
    const SimulatedTargetRequest& request,
    const std::function<void(const std::string& stateFile, const std::string& otherRun)>& onWait);

}  // namespace tolflash
