#include "remote/GdbServerSettings.h"

namespace remote {

GdbServerSettings PresetFor(GdbServerKind kind) {
    GdbServerSettings settings;
    switch (kind) {
        case GdbServerKind::kOpenOcd:
        case GdbServerKind::kGeneric:
            settings.vResetCommands = {"reset halt"};
            settings.vResetRunCommands = {"reset run"};
            break;
        case GdbServerKind::kJLink:
            settings.vResetCommands = {"reset", "halt"};
            settings.vResetRunCommands = {"reset", "go"};
            break;
        case GdbServerKind::kPyOcd:
            // pyOCD's plain "reset" leaves the core running.
            settings.vResetCommands = {"reset", "halt"};
            settings.vResetRunCommands = {"reset"};
            break;
        case GdbServerKind::kQemu:
            // "system_reset" leaves PC and CPSR as they are on a machine without a board (-M none).
            settings.registerOrder = RegisterByteOrder::kLittleEndian;
            settings.bSoftwareBreakpointsKeepMemory = true;
            settings.bCatchFaults = true;
            break;
    }
    return settings;
}

}  // namespace remote
