#include "remote/GdbServerSettings.h"

namespace remote {

GdbServerSettings PresetFor(GdbServerKind kind) {
    GdbServerSettings settings;
    switch (kind) {
        case GdbServerKind::kOpenOcd:
            settings.sName = "OpenOCD";
            settings.vResetCommands = {"reset halt"};
            settings.vResetRunCommands = {"reset run"};
            break;
        case GdbServerKind::kGeneric:
            settings.vResetCommands = {"reset halt"};
            settings.vResetRunCommands = {"reset run"};
            break;
        case GdbServerKind::kJLink:
            settings.sName = "J-Link";
            settings.vResetCommands = {"reset", "halt"};
            settings.vResetRunCommands = {"reset", "go"};
            break;
        case GdbServerKind::kPyOcd:
            settings.sName = "pyOCD";
            // pyOCD's plain "reset" leaves the core running: the firmware would run until the halt.
            settings.vResetCommands = {"reset halt"};
            settings.vResetRunCommands = {"reset"};
            // pyOCD sends register values little-endian, also those of a big-endian core.
            settings.registerOrder = RegisterByteOrder::kLittleEndian;
            settings.sAbsenceNote =
                "pyOCD ends when its client detaches, unless it was started with --persist";
            break;
        case GdbServerKind::kQemu:
            // "system_reset" leaves PC and CPSR as they are on a machine without a board (-M none).
            settings.sName = "QEMU";
            settings.registerOrder = RegisterByteOrder::kLittleEndian;
            settings.bSoftwareBreakpointsKeepMemory = true;
            settings.bFlashController = false;
            settings.bCatchFaults = true;
            break;
    }
    return settings;
}

}  // namespace remote
