// Values of the host properties whose text the plug-in interprets; a host offers exactly these texts.
#pragma once

namespace tolvaric {

// FlashEraseSelection: erase what a program load touches, or the sectors ticked one by one.
constexpr const char* kNecessarySectorsOnly = "Necessary Sectors Only (for Program Load)";
constexpr const char* kSelectedSectors = "Selected Sectors";

// FlashVerifySetting: compare every byte read back, compare signatures computed on the target, or none.
constexpr const char* kByteVerification = "Verify";
constexpr const char* kFastVerification = "Fast Verify";
constexpr const char* kNoVerification = "None";

}  // namespace tolvaric
