// The profiling run: "StartDevice.alg" brings the device to the profiling clock, then "ProfDevice.alg",
// loaded once, measures each selected sector in a run of its own; the results are read, reported and
// returned. The host's time-out is raised for the runs and put back on every way out. Also the sector
// selection that the run and the comparison work from.
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "tolvaric/AlgorithmFiles.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr uint32_t kResetMode = 1;
constexpr uint32_t kTimeoutFactor = 30;

// The banks profiling knows, with their sector counts, in the order of the selection list and result table.
// Each bank has its selected-sector mask in "ProfDevice.alg"; the data flash bank's mask is 64 bits wide.
struct ProfiledBank {
    uint32_t uiBank;
    uint32_t uiSectors;
    const char* pszMaskSymbol;
};
constexpr std::array<ProfiledBank, 3> kProfiledBanks = {{
    {0, 16, "_u32Bank0SelectedSectors"},
    {1, 16, "_u32Bank1SelectedSectors"},
    {kDataFlashBank, 64, "_u64Bank7SelectedSectors"},
}};

// The time-out text read as std::stoi reads it, failing with texts that name what went wrong.
int ParseTimeout(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

// n × 30 as 32-bit signed arithmetic gives it: a product beyond the range wraps around.
std::string RaisedTimeout(int timeout) {
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(timeout) * kTimeoutFactor));
}

// The clock and wait-state values of the profiling run, from the user's options.
struct ProfilingClock {
    uint32_t uiPllCtrl1 = 0;
    uint32_t uiPllCtrl2 = 0;
    uint16_t usHclk = 0;
    uint8_t ucRwait = 0;
    uint8_t ucEwait = 0;
};

ProfilingClock ReadProfilingClock(FlashTolvaric& device) {
    ProfilingClock clock;
    device.ExtractHexValueOfProperty(tolvaric::kFlashProfilePLL1, clock.uiPllCtrl1);
    device.ExtractHexValueOfProperty(tolvaric::kFlashProfilePLL2, clock.uiPllCtrl2);
    device.ExtractHexValueOfProperty(tolvaric::kFlashProfileHCLK, clock.usHclk);
    device.ExtractHexValueOfProperty(tolvaric::kFlashProfileRWAIT, clock.ucRwait);
    device.ExtractHexValueOfProperty(tolvaric::kFlashProfileEWAIT, clock.ucEwait);
    return clock;
}

// The selected-sector masks of "ProfDevice.alg", remembering what each symbol was last given so that a run
// writes only the masks that change.
class SectorMasks {
  public:
    explicit SectorMasks(FlashTolvaric& device) : m_device(device) {}

    // All three masks to 0. A program that lacks one of the symbols still profiles the other banks.
    void Clear() {
        for (size_t i = 0; i < kProfiledBanks.size(); ++i) {
            try {
                Write(i, 0);
            } catch (const std::exception&) {
            }
        }
    }

    // Only `record`'s bit in its bank's mask; the other masks 0.
    void Select(const SectorSelection& record) {
        for (size_t i = 0; i < kProfiledBanks.size(); ++i) {
            const uint64_t wanted =
                kProfiledBanks[i].uiBank == record.bank ? uint64_t{1} << record.sector : 0;
            if (wanted != m_written[i]) {
                Write(i, wanted);
            }
        }
    }

  private:
    void Write(size_t index, uint64_t mask) {
        m_written[index] = mask;
        const ProfiledBank& bank = kProfiledBanks[index];
        if (bank.uiBank == kDataFlashBank) {
            m_device.WriteSymbolValue(bank.pszMaskSymbol, mask);
        } else {
            m_device.WriteSymbolValue(bank.pszMaskSymbol, static_cast<uint32_t>(mask));
        }
    }

    FlashTolvaric& m_device;
    std::array<uint64_t, kProfiledBanks.size()> m_written{};
};

// "StartDevice.alg" with the profiling PLL and clock, run once to its exit.
void StartDevice(FlashTolvaric& device, const ProfilingClock& clock,
                 const std::function<void()>& onRunFailure) {
    device.LoadAlgorithm(tolvaric::kStartDeviceAlgorithm);
    device.WriteSymbolValue("_u32PllCtrl1", clock.uiPllCtrl1);
    device.WriteSymbolValue("_u32PllCtrl2", clock.uiPllCtrl2);
    device.WriteSymbolValue("_u16Hclk", clock.usHclk);
    BreakpointGuard breakpoint = device.SetBreakpointGuarded(device.GetSymbolAddress("_pexit"));
    device.RunWithDiagnostics(onRunFailure);
    breakpoint.Release();
}

// "ProfDevice.alg", loaded once and restarted at its entry point for every selected sector.
void ProfileSectors(FlashTolvaric& device, const std::vector<SectorSelection>& selection,
                    const ProfilingClock& clock, bool verbose, const std::function<void()>& onRunFailure) {
    device.LoadAlgorithm(tolvaric::kProfileAlgorithm);
    const uint32_t entryPc = device.ReadTargetRegister(kProgramCounterId);
    BreakpointGuard breakpoint = device.SetBreakpointGuarded(device.GetSymbolAddress("pexit"));
    device.WriteSymbolValue("_u8Rwait", clock.ucRwait);
    device.WriteSymbolValue("_u8Ewait", clock.ucEwait);
    device.WriteSymbolValue("_u16Hclk", clock.usHclk);
    ProgressGuard progress = device.BeginProgressGuarded("Profiling sectors...");
    uint32_t total = 0;
    for (const SectorSelection& record : selection) {
        total += record.selected ? 1 : 0;
    }
    SectorMasks masks(device);
    masks.Clear();
    uint32_t done = 0;
    for (const SectorSelection& record : selection) {
        if (!record.selected) {
            continue;
        }
        device.UpdateProgressTo(done * 100 / total, DescribeSector(record));
        ++done;
        masks.Select(record);
        if (verbose) {
            device.ShowMessage("Profiling " + DescribeSector(record));
        }
        device.RunWithDiagnostics(onRunFailure);
        device.WriteTargetRegister(kProgramCounterId, entryPc);
    }
    breakpoint.Release();
    progress.Release();
}

}  // namespace

std::vector<ProfileRecord> FlashTolvaric::Profile(bool compare) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::Profile(%u)", compare ? 1u : 0u);
    RegisterRestoreGuard programCounter = SaveProgramCounter();
    const bool verbose = IsVerboseMode();
    if (verbose) {
        ShowMessage("Performing Profiling.");
    }
    ResetTarget(kResetMode);
    const std::string timeout = GetStringProperty(tolvaric::kFlashTimeoutValue);
    // From here every way out puts the user's time-out back: a failed run right after its diagnostics, any
    // other failure while the guards unwind, the normal path after the report.
    std::optional<PropertyRestoreGuard> userTimeout(SetStringPropertyGuarded(
        tolvaric::kFlashTimeoutValue, RaisedTimeout(ParseTimeout(timeout)), timeout));
    const std::function<void()> restoreTimeout = [&userTimeout] { userTimeout.reset(); };
    const ProfilingClock clock = ReadProfilingClock(*this);
    StartDevice(*this, clock, restoreTimeout);
    const std::vector<SectorSelection> selection = BuildSectorSelection();
    ProfileSectors(*this, selection, clock, verbose, restoreTimeout);
    std::vector<ProfileRecord> results = ReadProfileResults(selection);
    WriteProfileReport(verbose, results, selection, compare);
    userTimeout->Release();
    programCounter.Release();
    ShowMessage("Finished Performing Profiling.");
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::Profile()");
    return results;
}

// Asks the host once per sector; an absent property is a sector the user cannot select, not a failure.
std::vector<SectorSelection> FlashTolvaric::BuildSectorSelection() {
    std::vector<SectorSelection> selection;
    for (const ProfiledBank& bank : kProfiledBanks) {
        for (uint32_t sector = 0; sector < bank.uiSectors; ++sector) {
            const std::string name =
                tolvaric::SectorPropertyName(std::to_string(bank.uiBank), std::to_string(sector));
            const char* value = m_pHost->GetProperty(name.c_str());
            selection.push_back(SectorSelection{
                bank.uiBank, sector, value != nullptr && std::string(value) == "1", value != nullptr});
        }
    }
    return selection;
}
