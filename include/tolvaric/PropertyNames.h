// Names of the host properties (the user's flash options) that the plug-in reads, and the one it also writes;
// a host offers each under exactly this name. PropertyValues.h holds the texts that some of them take. A bool
// property is on exactly when its text is "1".
#pragma once

#include <string>

namespace tolvaric {

// Read at every configuration load, bool: the target is reset (mode 1) first.
constexpr const char* kFlashResetOnConnect = "FlashResetOnConnect";
// Bool: the algorithm generates ECC, so correction areas are no flash addresses of the host's.
constexpr const char* kFlashAutoECCSetting = "FlashAutoECCSetting";
// Bool: a host write only verifies; nothing is erased or programmed.
constexpr const char* kFlashProgramVerifyOnly = "FlashProgramVerifyOnly";
// Text: what a program load erases (PropertyValues.h).
constexpr const char* kFlashEraseSelection = "FlashEraseSelection";
// Bool: OTP areas are programmed rather than skipped.
constexpr const char* kFlashEnableOTP = "FlashEnableOTP";
// Text: byte verification, signature verification or none (PropertyValues.h).
constexpr const char* kFlashVerifySetting = "FlashVerifySetting";
// Bool: each range is blank-checked before it is programmed.
constexpr const char* kFlashBlankCheckToggle = "FlashBlankCheckToggle";
// Bool: extra status messages.
constexpr const char* kFlashVerboseMode = "FlashVerboseMode";
// Bool: a register dump after a failed algorithm run.
constexpr const char* kFlashDiagnostics = "FlashDiagnostics";
// Decimal text: the crystal frequency in MHz, for the PLL settings.
constexpr const char* kFlashCrystalFreq = "FlashCrystalFreq";
// Bool: erase and blank check work on the user's address ranges.
constexpr const char* kFlashRangeToggle = "FlashRangeToggle";
// Text: the user's address ranges.
constexpr const char* kFlashRangeAddr = "FlashRangeAddr";
// Decimal text: the seconds an algorithm run may take; profiling raises it for its runs and writes it back.
constexpr const char* kFlashTimeoutValue = "FlashTimeoutValue";

// The profiling run's clock and wait states, handed to its algorithm: PLL1 and PLL2 hexadecimal, HCLK
// (16 bits), RWAIT and EWAIT (8 bits each) decimal.
constexpr const char* kFlashProfilePLL1 = "FlashProfilePLL1";
constexpr const char* kFlashProfilePLL2 = "FlashProfilePLL2";
constexpr const char* kFlashProfileHCLK = "FlashProfileHCLK";
constexpr const char* kFlashProfileRWAIT = "FlashProfileRWAIT";
constexpr const char* kFlashProfileEWAIT = "FlashProfileEWAIT";
// Text: the path of the profiling report; empty: no report file.
constexpr const char* kFlashProfileOutput = "FlashProfileOutput";

// One bool property per sector, on when the user selected it: this prefix, the bank number, "Sector", the
// sector number, both in decimal (FlashBank0Sector12).
constexpr const char* kFlashSectorPrefix = "FlashBank";

inline std::string SectorPropertyName(const std::string& bank, const std::string& sector) {
    return kFlashSectorPrefix + bank + "Sector" + sector;
}

}  // namespace tolvaric
