/*
 * Carries the GDB options from settings to a usable server configuration in two stages.
 * GdbTargetRequestOf only collects the texts, without checking them; GdbServerAddressOf and
 * GdbServerSettingsOf parse them later and throw a usage error for a value they do not know. The
 * remaining functions pick the ISA name for the board and refuse a reset that the server has no
 * command for.
 */
#include "GdbServerChoice.h"

#include "flashkit/NumberText.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::ParseSeconds;
using toolkit::ExitCode;
using toolkit::ToolError;
using toolkit::UsageError;

namespace {

// Names must match exactly, case included: "jlink" is found, "JLink" is refused.
remote::GdbServerKind ServerKind(const std::string& name) {
    const std::pair<const char*, remote::GdbServerKind> kinds[] = {
        {"openocd", remote::GdbServerKind::kOpenOcd}, {"jlink", remote::GdbServerKind::kJLink},
        {"pyocd", remote::GdbServerKind::kPyOcd},     {"bmp", remote::GdbServerKind::kBlackMagicProbe},
        {"qemu", remote::GdbServerKind::kQemu},       {"generic", remote::GdbServerKind::kGeneric},
    };
    for (const auto& [text, kind] : kinds) {
        if (name == text) {
            return kind;
        }
    }
    throw UsageError("--gdb-server: expected openocd, jlink, pyocd, bmp, qemu or generic, not '" + name +
                     "'");
}

}  // namespace

GdbTargetRequest GdbTargetRequestOf(const SettingValues& settings) {
    GdbTargetRequest request;
    request.sAddress = settings.ValueOr("gdb", "");
    // The field's own initial value is the fallback, so the defaults stay in GdbTargetRequest.
    request.sServer = settings.ValueOr("gdb-server", request.sServer);
    request.sBreakpoints = settings.ValueOr("gdb-breakpoints", request.sBreakpoints);
    request.sTimeout = settings.ValueOr("gdb-timeout", request.sTimeout);
    request.sCore = settings.ValueOr("core", "");
    return request;
}

std::string BoardCpuIsaName(const GdbTargetRequest& request, const remote::GdbRemotePort& port) {
    // A given core decides without asking the port: "m3" gives XM3ISA, any other text XR4ISA.
    // Without one, the told profile wins over Profile, which is called in either case because
    // value_or takes an evaluated argument.
    const bool mClass = request.sCore.empty()
                            ? port.ToldProfile().value_or(port.Profile()) == hostkit::CoreProfile::kMClass
                            : request.sCore == "m3";
    return mClass ? "XM3ISA" : "XR4ISA";
}

remote::ServerAddress GdbServerAddressOf(const GdbTargetRequest& request) {
    const std::optional<remote::ServerAddress> address = remote::ParseServerAddress(request.sAddress);
    if (!address) {
        throw UsageError("--gdb: expected HOST:PORT (such as 127.0.0.1:3333), not '" + request.sAddress +
                         "'");
    }
    return *address;
}

remote::GdbServerSettings GdbServerSettingsOf(const GdbTargetRequest& request) {
    // The preset comes first, as the options below overwrite single fields of it.
    remote::GdbServerSettings settings = remote::PresetFor(ServerKind(request.sServer));
    // "hw" replaces the preset's breakpoint type, an empty text only sets the where-offered flag,
    // and "sw" changes neither.
    if (request.sBreakpoints == "hw") {
        settings.breakpoints = remote::BreakpointType::kHardware;
    } else if (request.sBreakpoints.empty()) {
        settings.bHardwareBreakpointsWhereOffered = true;
    } else if (request.sBreakpoints != "sw") {
        throw UsageError("--gdb-breakpoints: expected sw or hw, not '" + request.sBreakpoints + "'");
    }
    settings.replyTimeout = ParseSeconds(request.sTimeout, "--gdb-timeout");
    // "m3" counts as big-endian just like "r4be"; an empty core keeps the byte order of the
    // preset.
    if (request.sCore == "r4be" || request.sCore == "m3") {
        settings.bigEndian = true;
    } else if (request.sCore == "r4le") {
        settings.bigEndian = false;
    } else if (!request.sCore.empty()) {
        throw UsageError("--core: expected r4be, r4le or m3, not '" + request.sCore + "'");
    }
    return settings;
}

void CheckResetCommands(const remote::GdbServerSettings& settings, hostkit::ResetMode mode) {
    // kRun looks at the reset-run commands, any other mode at the plain reset commands. The
    // message says that nothing was sent, so this check has to come before the first command to
    // the target.
    if ((mode == hostkit::ResetMode::kRun ? settings.vResetRunCommands : settings.vResetCommands).empty()) {
        throw ToolError(ExitCode::kTargetError, "reset: " + settings.sName +
                                                    " has no reset command: nothing was sent, and the "
                                                    "target is as it was");
    }
}

}  // namespace tolflash
