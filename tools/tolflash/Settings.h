// The named settings of tolflash: one table that the command line, the options file and the help share. A
// setting's value is kept as text under its name ("1"/"0" for flags, items joined by ',' for lists), so that
// the options file and the command line fill the same kind of map. The two sources stay apart (layers), so
// that the command line beats the options file setting by setting, host properties included.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tolflash {

// The commands, as bits of the set of commands that offer an option.
enum CommandBit : unsigned {
    kInfoCommand = 1u << 0,
    kProgramCommand = 1u << 1,
    kVerifyCommand = 1u << 2,
    kEraseCommand = 1u << 3,
    kBlankCheckCommand = 1u << 4,
    kProfileCommand = 1u << 5,
    kCompareCommand = 1u << 6,
    kReadCommand = 1u << 7,
    kResetCommand = 1u << 8,
    kListCommand = 1u << 9,
    kGdbProxyCommand = 1u << 10,
};

// The commands that a production run works on several boards with.
constexpr unsigned kProductionCommands =
    kProgramCommand | kVerifyCommand | kEraseCommand | kBlankCheckCommand;

struct CommandSpec {
    const char* pName;
    CommandBit bit;
    const char* pHelp;
};

const std::vector<CommandSpec>& CommandSpecs();
// The bit of a command name; 0 for an unknown one.
unsigned CommandBitOf(const std::string& command);

enum class SettingKind { kFlag, kValue, kList };

struct SettingSpec {
    const char* pName;  // long option name without dashes; also the options file key
    SettingKind kind;
    const char* pValueName;  // shown in the help for values
    const char* pHelp;
    unsigned uiCommands;  // the commands whose command line offers it (CommandBit set)
};

const std::vector<SettingSpec>& SettingSpecs();
const SettingSpec* FindSetting(const std::string& name);

struct SettingValues {
    std::map<std::string, std::string> values;      // by setting name
    std::map<std::string, std::string> properties;  // host properties given by name (--set, [properties])
    // Where a value of the options file stands ("tolflash.toml:3: crystal"), by setting name.
    std::map<std::string, std::string> origins;

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    // How a message names the setting: its place in the options file when the value came from there, else
    // the option ("--crystal").
    std::string Label(const std::string& name) const;
    bool IsOn(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& absent) const;
    // Takes every value and property of `higher`, replacing its own.
    void MergeFrom(const SettingValues& higher);
};

// A run's settings by source, lowest first: the options file beneath the command line.
struct SettingLayers {
    SettingValues file;
    std::string sFileName;  // the options file read, empty when none; names it in messages
    SettingValues commandLine;

    // The command line's values over the file's, for the settings that are not host properties.
    SettingValues Merged() const;
};

}  // namespace tolflash
