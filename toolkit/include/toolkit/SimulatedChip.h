// A simulated chip as the command-line tools open it: chosen by a shipped chip's name or a chip file's path,
// its flash kept between runs in a state file that is locked while the chip is open, as a board keeps its
// flash and as only one debugger reaches a board at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimulatedDevice.h"
#include "toolkit/StateLock.h"

namespace toolkit {

// The names of the shipped chips, sorted.
std::vector<std::string> ShippedChipNames();
// The chip a shipped chip's name or a chip file's path names (the default chip for ""); throws an input error
// for an unknown chip or an unreadable chip file.
sim::ChipDescription LoadChip(const std::string& chip);
// The chip's device with its flash as the chip file leaves it; throws an input error when the simulator
// cannot build it.
std::unique_ptr<sim::SimulatedDevice> MakeDevice(sim::ChipDescription chip);
// The CPU ISA name a debugger host gives the plug-in for the core.
std::string CpuIsaNameOf(sim::CoreType core);

struct SimulatedChipRequest {
    std::string sChip;           // a shipped chip's name, or the path of a chip file (.toml); empty: default
    std::string sStateFile;      // empty: the chip's file in the user's state directory
    bool bFresh = false;         // start with erased flash instead of the state file's contents
    bool bWaitForState = false;  // wait while another run holds the state file, instead of failing
    std::string sHolder;         // the program that opens the chip, recorded in the lock file
};

class SimulatedChip {
  public:
    // Throws an input error for an unknown chip, an unreadable chip file or a state file that cannot be used
    // or that another run holds; `onWait` is told the state file and the run that holds it ("tolsim (process
    // 1234)") before a wait for it.
    using WaitNotice = std::function<void(const std::string& stateFile, const std::string& otherRun)>;
    SimulatedChip(const SimulatedChipRequest& request, const WaitNotice& onWait);

    sim::SimulatedDevice& Device() { return *m_pDevice; }
    const sim::SimulatedDevice& Device() const { return *m_pDevice; }
    const std::string& StateFile() const { return m_sStateFile; }
    // Writes the flash contents to the state file (whole: through a temporary file); an input error names the
    // file when it cannot be written.
    void KeepFlashContents();

  private:
    std::string m_sStateFile;
    std::unique_ptr<StateLock> m_pLock;  // released after the device is gone
    std::unique_ptr<sim::SimulatedDevice> m_pDevice;
};

}  // namespace toolkit
