#include "Settings.h"

namespace tolflash {

const std::vector<SettingSpec>& SettingSpecs() {
    static const std::vector<SettingSpec> specs = {
        {"chip", SettingKind::kValue, "NAME", "simulated chip name, or a chip file (.toml)", false},
        {"state", SettingKind::kValue, "FILE", "state file that keeps the chip's flash between runs", false},
        {"fresh", SettingKind::kFlag, "", "start from erased flash instead of the saved state", false},
        {"trace", SettingKind::kValue, "FILE", "append the plug-in's trace lines to FILE", false},
        {"plugin", SettingKind::kValue, "FILE", "plug-in library to load", false},
        {"tree", SettingKind::kValue, "DIR", "configuration tree directory (.../tolvaric/flash/)", false},
        {"quiet", SettingKind::kFlag, "", "print nothing but errors", false},
        {"json", SettingKind::kFlag, "", "print one JSON result on standard output, nothing else", false},
        {"erase-selection", SettingKind::kValue, "necessary|selected",
         "erase only the sectors a load touches, or the selected sectors", true},
        {"sectors", SettingKind::kList, "LIST",
         "selected sectors: all, BANK:*, BANK:SECTOR or BANK:FIRST-LAST, separated by commas", true},
        {"verify-setting", SettingKind::kValue, "fast|full|none",
         "verify by signature, against a copy in target RAM, or not at all", true},
        {"blank-check", SettingKind::kFlag, "", "blank-check each range before programming it", true},
        {"verify-only", SettingKind::kFlag, "", "program nothing, only verify (as the verify command)", true},
        {"otp", SettingKind::kFlag, "", "program OTP areas (irreversible); off: OTP data is skipped", true},
        {"auto-ecc", SettingKind::kFlag, "", "let the flash generate the correction bytes", true},
        {"range", SettingKind::kList, "LOW-HIGH",
         "work only on these address ranges (hex, both ends inclusive; repeatable)", true},
        {"crystal", SettingKind::kValue, "MHZ", "crystal frequency in MHz", true},
        {"verbose", SettingKind::kFlag, "", "show the plug-in's detailed status messages", true},
        {"diagnostics", SettingKind::kFlag, "", "dump the diagnostic registers after a failed algorithm run",
         true},
        {"reset-on-connect", SettingKind::kFlag, "", "reset the target before reading its identification",
         true},
        {"timeout", SettingKind::kValue, "SECONDS", "host time-out value handed to profiling", true},
        {"profile-pll1", SettingKind::kValue, "HEX", "PLL control word 1 for profiling", true},
        {"profile-pll2", SettingKind::kValue, "HEX", "PLL control word 2 for profiling", true},
        {"profile-hclk", SettingKind::kValue, "MHZ", "HCLK for profiling", true},
        {"profile-rwait", SettingKind::kValue, "N", "read wait states for profiling", true},
        {"profile-ewait", SettingKind::kValue, "N", "EEPROM wait states for profiling", true},
        {"profile-report", SettingKind::kValue, "FILE", "profiling report file (none: no report)", true},
        {"format", SettingKind::kValue, "elf|hex|srec|bin", "image format (default: told by content)", true},
        {"base", SettingKind::kValue, "ADDRESS", "load address of a raw binary image", true},
        {"block-size", SettingKind::kValue, "BYTES", "largest block handed to the plug-in per write", true},
    };
    return specs;
}

const SettingSpec* FindSetting(const std::string& name) {
    for (const SettingSpec& spec : SettingSpecs()) {
        if (name == spec.pName) {
            return &spec;
        }
    }
    return nullptr;
}

bool SettingValues::IsOn(const std::string& name) const {
    return ValueOr(name, "0") == "1";
}

std::string SettingValues::ValueOr(const std::string& name, const std::string& absent) const {
    const auto it = values.find(name);
    return it != values.end() ? it->second : absent;
}

void SettingValues::MergeFrom(const SettingValues& higher) {
    for (const auto& [name, value] : higher.values) {
        values[name] = value;
    }
    for (const auto& [name, value] : higher.properties) {
        properties[name] = value;
    }
}

}  // namespace tolflash
