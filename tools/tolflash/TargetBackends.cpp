/*
 * Decides from the settings which kind of target a run works on, and opens it. One table describes
 * each backend by its selecting option, its own options and its open function; the selection and
 * the check for misplaced options both go through that table. ChosenTargetBackend is the strict
 * form, which refuses options of another backend, while SelectedTargetBackend just picks.
 */
#include "TargetBackends.h"

#include <algorithm>

#include "GdbServerChoice.h"
#include "GdbTarget.h"
#include "SimulatedTarget.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ToolError;
using toolkit::UsageError;

namespace {

std::unique_ptr<flashkit::Target> OpenChip(const SettingValues& settings, const std::string& installDirectory,
                                           flashkit::ProgressEvents& events) {
    SimulatedTargetRequest request;
    request.sChip = settings.ValueOr("chip", "");
    request.sStateFile = settings.ValueOr("state", "");
    request.bFresh = settings.IsOn("fresh");
    request.bWaitForState = settings.IsOn("wait");
    request.sInstallDirectory = installDirectory;
    // The notice captures events by reference and is used while the chip is being opened, when the
    // caller's object is still alive.
    return OpenSimulatedTarget(request, [&events](const std::string& stateFile, const std::string& otherRun) {
        events.Line("waiting for " + otherRun + " to finish with " + stateFile + " ...");
    });
}

// Over a slow link the connection and the identification take seconds: each is announced as it begins.
std::unique_ptr<flashkit::Target> OpenBoard(const SettingValues& settings,
                                            const std::string& installDirectory,
                                            flashkit::ProgressEvents& events) {
    GdbTargetRequest request = GdbTargetRequestOf(settings);
    request.sInstallDirectory = installDirectory;
    events.Line("connecting to the GDB server at " + request.sAddress + " ...");
    std::unique_ptr<flashkit::Target> board = OpenGdbTarget(request);
    events.Line("identifying the device ...");
    return board;
}

// The refusal of `option`, which belongs to `owner`, on a command line that chose `chosen`.
ToolError Refusal(const TargetBackend& owner, const TargetBackend& chosen, const std::string& option) {
    const std::string given = "--" + option + " is for " + owner.pName;
    // Without a selector there is no option to suggest, so the message explains the choice already
    // made: --chip beside --gdb gives "--chip is for the simulated chip; --gdb works on a board".
    // The chosen backend has a selector here, because only one table entry lacks it and that one
    // is the owner.
    if (owner.pSelector == nullptr) {
        return UsageError(given + "; --" + chosen.pSelector + " works on " + chosen.pWorksOn);
    }
    // A selector has to be a name in the settings table, since the result of FindSetting is used
    // without a test for null.
    return UsageError(given + ": give --" + owner.pSelector + " " + FindSetting(owner.pSelector)->pValueName);
}

}  // namespace

const std::vector<TargetBackend>& TargetBackends() {
    // Built once and kept for the whole run, so references to its entries stay valid and can be
    // compared by address.
    static const std::vector<TargetBackend> backends = {
        {"the simulated chip", nullptr, nullptr, {"chip", "state", "fresh", "wait"}, "none", OpenChip},
        {"a board behind a GDB server",
         "gdb",
         "a board",
         {"gdb-server", "gdb-breakpoints", "gdb-timeout", "core"},
         "halt",
         OpenBoard},
    };
    return backends;
}

const TargetBackend& SelectedTargetBackend(const SettingValues& settings) {
    const std::vector<TargetBackend>& backends = TargetBackends();
    const auto selected = std::find_if(backends.begin(), backends.end(), [&](const TargetBackend& backend) {
        return backend.pSelector != nullptr && settings.Has(backend.pSelector);
    });
    if (selected != backends.end()) {
        return *selected;
    }
    // The entry without a selector is the default. The table must hold one, as the result is
    // dereferenced unchecked.
    return *std::find_if(backends.begin(), backends.end(),
                         [](const TargetBackend& backend) { return backend.pSelector == nullptr; });
}

const TargetBackend& ChosenTargetBackend(const SettingValues& settings) {
    const TargetBackend& chosen = SelectedTargetBackend(settings);
    for (const TargetBackend& backend : TargetBackends()) {
        for (const char* option : backend.vOptions) {
            // Has asks whether the setting is present, not whether it is on, so a flag stored as
            // "0" is refused too.
            if (&backend != &chosen && settings.Has(option)) {
                throw Refusal(backend, chosen, option);
            }
        }
    }
    return chosen;
}

}  // namespace tolflash
