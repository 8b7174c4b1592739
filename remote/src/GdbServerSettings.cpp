#include "remote/GdbServerSettings.h"

namespace remote {

GdbServerSettings PresetFor(GdbServerKind kind) {
    GdbServerSettings settings;
    settings.bCatchFaults = true;
    switch (kind) {
        case GdbServerKind::kOpenOcd:
            settings.sName = "OpenOCD";
            // OpenOCD's Cortex-M vector catch is off by default; cortex_r4 has none.
            settings.mClassFaults = MClassFaultCatch::kMonitorCommands;
            settings.vMClassCatchCommands = {"cortex_m vector_catch hard_err"};
            settings.sReadCaveat =
                "OpenOCD answers a read it cannot make with zeros unless its configuration has \"gdb "
                "report_data_abort enable\": zeros read may not be in the target";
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
            settings.mClassFaults = MClassFaultCatch::kByServer;  // a HardFault stops the core with signal 11
            settings.sAbsenceNote =
                "pyOCD ends when its client detaches, unless it was started with --persist";
            break;
        case GdbServerKind::kBlackMagicProbe:
            settings.sName = "Black Magic Probe";
            settings.vAttachCommands = {"swdp_scan"};
            settings.sMonitorFailure = "Failed\n";
            // The pulse on the reset line disconnects the target: it is found and attached again.
            settings.vResetCommands = {"hard_srst"};
            settings.vResetRunCommands = {"hard_srst"};
            settings.registerOrder = RegisterByteOrder::kLittleEndian;
            settings.mClassFaults = MClassFaultCatch::kByServer;
            break;
        case GdbServerKind::kQemu:
            // "system_reset" leaves PC and CPSR as they are on a machine without a board (-M none).
            settings.sName = "QEMU";
            settings.registerOrder = RegisterByteOrder::kLittleEndian;
            settings.bSoftwareBreakpointsKeepMemory = true;
            settings.bFlashController = false;
            settings.faultBreakpoints = BreakpointType::kSoftware;  // emulated: they keep memory
            break;
    }
    return settings;
}

}  // namespace remote
