// The kinds of target a command can run on, one row each: the simulated chip, the default, and a board behind
// a GDB server. A row names the target as a refusal tells it, the option that selects it (none for the
// default), the options it owns besides that one, and how it is opened. The settings choose the row whose
// option they give, else the default, and may give no option of another row. Adding a kind of target is
// adding a row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Settings.h"
#include "flashkit/ProgressEvents.h"
#include "flashkit/Target.h"

namespace tolflash {

struct TargetBackend {
    // Opens the target that the settings describe, its host reporting `installDirectory` (which ends in a
    // separator) from GetInstallDirectory; what the user should know while it opens (a wait, a connection
    // being made) goes to `events` as lines. Throws a usage, input or target error.
    using Opener = std::unique_ptr<flashkit::Target> (*)(const SettingValues& settings,
                                                         const std::string& installDirectory,
                                                         flashkit::ProgressEvents& events);

    const char* pName;                  // what the target is ("the simulated chip")
    const char* pSelector;              // the option that selects it; nullptr for the default
    const char* pWorksOn;               // what its selector works on ("a board"); nullptr for the default
    std::vector<const char*> vOptions;  // the options it owns besides its selector
    // What --reset is after a program load when not given: "none" where the core stays halted anyway (the
    // simulated chip), "halt" where the firmware would run on (a board).
    const char* pResetAfterLoad;
    Opener open;
};

const std::vector<TargetBackend>& TargetBackends();

// The row whose selector the settings give, else the default; refuses nothing.
const TargetBackend& SelectedTargetBackend(const SettingValues& settings);

// The row that the settings choose. Throws a usage error for an option of another row: the first one given,
// the rows and their options taken in order.
const TargetBackend& ChosenTargetBackend(const SettingValues& settings);

}  // namespace tolflash
