// A load of the small image cut short by a power loss at each of its host calls in turn: from that call on
// nothing reaches the target, and the flash keeps what was done. The state saved then must load into a fresh
// chip and hold only what a load can leave on the way; verifying the image on it must fail unless the load
// had programmed all of it; and a new load on it must succeed and verify, with the image read back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "FaultyHost.h"
#include "SweepOutcome.h"
#include "sim/SimulatedDevice.h"

namespace sweep {

class PowerLossSweep {
  public:
    PowerLossSweep();

    SweepOutcome Run();

  private:
    // The load on the chip with its power cut at call `index` (none: not cut); the host calls it made.
    std::vector<HostCall> LoadWithPowerCut(std::optional<size_t> index, std::string& answer);
    // The chip's state as saved after the cut, checked on a fresh chip.
    std::vector<std::string> CheckSavedState(const std::string& state, bool loadedWhole);

    sim::ChipDescription m_description;
    sim::SimulatedDevice m_chip;
    size_t m_uiLastProgramRun = 0;  // the clean run's call that programs the image's last bytes
};

}  // namespace sweep
