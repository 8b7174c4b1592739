/*
 * Gives the host a fixed table of options, then one option for each flash sector in the chip's
 * layout. A caller that needs another value sets it after this call, as the power loss sweep does
 * with the erase selection.
 */
#include "SweepOptions.h"

#include <utility>

namespace sweep {

void SetSweepOptions(hostkit::DebuggerHost& host, const sim::ChipDescription& chip,
                     const std::string& reportPath) {
    const std::pair<const char*, std::string> options[] = {
        {"FlashResetOnConnect", "0"},
        {"FlashVerboseMode", "1"},
        {"FlashDiagnostics", "1"},
        {"FlashVerifySetting", tolvaric::kByteVerification},
        {"FlashBlankCheckToggle", "0"},
        {"FlashEraseSelection", tolvaric::kSelectedSectors},
        {"FlashRangeToggle", "0"},
        {"FlashRangeAddr", ""},
        {"FlashCrystalFreq", "16.0"},
        {"FlashProgramVerifyOnly", "0"},
        {"FlashEnableOTP", "1"},
        {"FlashAutoECCSetting", "0"},
        {"FlashTimeoutValue", kUserTimeout},
        {"FlashProfilePLL1", "0x12C40F01"},
        {"FlashProfilePLL2", "0x0A0A0301"},
        {"FlashProfileHCLK", "80"},
        {"FlashProfileRWAIT", "3"},
        {"FlashProfileEWAIT", "1"},
        {"FlashProfileOutput", reportPath},
    };
    for (const auto& [name, value] : options) {
        host.SetOption(name, value);
    }
    for (const sim::FlashAreaLayout& area : chip.vFlash) {
        for (const sim::FlashSectorLayout& sector : area.vSectors) {
            // This choice has to agree with kSector1 and the two sector lengths that SweepImage
            // treats as erased. Bank 0 sector 1 becomes FlashBank0Sector1 with "1"; the same
            // sector number in another bank gets "0".
            const bool selected = area.uiBank == 0 && (sector.uiNumber == 1 || sector.uiNumber == 2);
            host.SetOption(
                "FlashBank" + std::to_string(area.uiBank) + "Sector" + std::to_string(sector.uiNumber),
                selected ? "1" : "0");
        }
    }
}

}  // namespace sweep
