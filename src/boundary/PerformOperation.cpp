// The stand-alone operations the host starts by name, framed with their user messages, the saving and
// restoring of the program counter and the final reset; and the option checks before a profiling run.
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr uint32_t kResetMode = 1;

// Empties the user's ranges however the operation is left. Ranges kept after a failed one would stay in
// force: later writes would go on writing only inside them, and later operations would not read a new range
// text.
class RangesReset {
  public:
    explicit RangesReset(std::vector<AddressRange>& ranges) : m_ranges(ranges) {}
    ~RangesReset() { m_ranges.clear(); }
    RangesReset(const RangesReset&) = delete;
    RangesReset& operator=(const RangesReset&) = delete;

  private:
    std::vector<AddressRange>& m_ranges;
};

// "Erase" and "BlankCheck": message, initialisation and the operation in the user's range mode, with the
// program counter restored afterwards, then the success message and a reset. No ranges outlast them.
template <typename Operation>
void RunFramed(FlashTolvaric& device, const char* message, Operation operation) {
    const RangesReset ranges(device.m_vRanges);
    device.ShowMessage(message);
    RegisterRestoreGuard programCounter = device.SaveProgramCounter();
    device.InitializeDevice();
    const bool rangeMode = device.IsRangeOptionEnabled();
    operation(rangeMode);
    programCounter.Release();
    device.ShowMessage("Operation completed successfully.");
    device.ResetTarget(kResetMode);
}

void RunProfile(FlashTolvaric& device) {
    device.CheckProfilingOptions();
    device.m_vProfileResults = device.Profile(false);
    device.ResetTarget(kResetMode);
}

// The baseline is taken out before the run, so that it is gone also when the run or the comparison fails.
void RunProfileAndCompare(FlashTolvaric& device) {
    device.CheckProfilingOptions();
    if (device.m_vProfileResults.empty()) {
        throw std::runtime_error("No previous profiling results exist to compare to");
    }
    const std::vector<ProfileRecord> baseline = std::move(device.m_vProfileResults);
    device.m_vProfileResults.clear();
    device.CompareProfiles(baseline, device.Profile(true));
    device.ResetTarget(kResetMode);
}

}  // namespace

void FlashTolvaric::PerformOperation(const std::string& operation) {
    if (operation == "Erase") {
        RunFramed(*this, "Erasing Flash memory...", [this](bool rangeMode) { Erase(rangeMode); });
    } else if (operation == "BlankCheck") {
        RunFramed(*this, "Executing Blank Check...", [this](bool rangeMode) { BlankCheck(rangeMode); });
    } else if (operation == "Profile") {
        RunProfile(*this);
    } else if (operation == "init") {
        InitializeDevice();
    } else if (operation == "initanderase") {
        InitializeDevice();
        Erase(false);
    } else if (operation == "ProfileAndCompare") {
        RunProfileAndCompare(*this);
    } else {
        throw std::runtime_error("Flash Programmer: Unsupported Operation Code.");
    }
}

void FlashTolvaric::CheckProfilingOptions() {
    if (GetBoolProperty(tolvaric::kFlashAutoECCSetting)) {
        throw std::runtime_error("Auto ECC Generation cannot be enabled when doing a flash profiling");
    }
    if (GetBoolProperty(tolvaric::kFlashRangeToggle)) {
        throw std::runtime_error(
            "Cannot perform flash profiling on a range.  Specific flash sectors must be selected");
    }
    if (GetStringProperty(tolvaric::kFlashEraseSelection) == kNecessarySectorsOnly) {
        throw std::runtime_error(
            "Cannot perform flash profiling on necessary sectors only.  Specific flash sectors must be "
            "selected");
    }
}
