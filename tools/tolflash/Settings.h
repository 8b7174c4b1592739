// The named settings of tolflash: one table that the command line, the options file and the help share. A
// setting's value is kept as text under its name ("1"/"0" for flags, items joined by ',' for lists), so that
// the options file and the command line fill the same map and the command line wins.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tolflash {

enum class SettingKind { kFlag, kValue, kList };

struct SettingSpec {
    const char* pName;  // long option name without dashes; also the options file key
    SettingKind kind;
    const char* pValueName;  // shown in the help for values
    const char* pHelp;
    bool bFlashOperation;  // offered only by the commands that run flash operations
};

const std::vector<SettingSpec>& SettingSpecs();
const SettingSpec* FindSetting(const std::string& name);

struct SettingValues {
    std::map<std::string, std::string> values;      // by setting name
    std::map<std::string, std::string> properties;  // host properties given by name (--set, [properties])

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    bool IsOn(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& absent) const;
    // Takes every value and property of `higher`, replacing its own.
    void MergeFrom(const SettingValues& higher);
};

}  // namespace tolflash
