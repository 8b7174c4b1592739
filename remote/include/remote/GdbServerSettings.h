// What differs between GDB servers, as settings of GdbRemotePort, and the presets for the servers we know.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "remote/GdbRemoteClient.h"

namespace remote {

enum class GdbServerKind { kOpenOcd, kJLink, kPyOcd, kBlackMagicProbe, kQemu, kGeneric };

// How the server sends register values: QEMU and pyOCD always little-endian, the other probe servers in the
// target's data byte order.
enum class RegisterByteOrder { kLittleEndian, kTargetOrder };

// How faults of an M-class core are caught: a breakpoint on the HardFault handler (its address read from
// the vector table), the server's vector catch turned on by monitor commands, or by the server itself (it
// stops the core with a fault signal).
enum class MClassFaultCatch { kHandlerBreakpoint, kMonitorCommands, kByServer };

struct GdbServerSettings {
    // The server as messages name it ("QEMU", "OpenOCD"; "the GDB server" when it is not known).
    std::string sName = "the GDB server";
    // The monitor commands that find the target before there is one to describe (a probe's scan), in order;
    // then the port attaches to it (vAttach;1), which halts its core. None: the server has a target at once.
    std::vector<std::string> vAttachCommands;
    // The reply text with which the server answers a monitor command that failed, where it answers so and
    // not with an error reply (Black Magic Probe: "Failed\n"); empty: none.
    std::string sMonitorFailure;
    // The monitor commands (qRcmd) that reset the target and halt its core, in order (on a server that
    // attaches, the target is found and attached again after them); none: Reset only reads
    // the registers again.
    std::vector<std::string> vResetCommands;
    // The monitor commands that reset the target and leave it running; none: the target runs once the port
    // detaches (QEMU resumes a machine a client detaches from).
    std::vector<std::string> vResetRunCommands;
    RegisterByteOrder registerOrder = RegisterByteOrder::kTargetOrder;
    BreakpointType breakpoints = BreakpointType::kSoftware;
    // Hardware breakpoints after all where the server offers them (hwbreak+): they leave memory alone, so
    // nothing is taken out and put back around each load of an algorithm over its exit breakpoint.
    bool bHardwareBreakpointsWhereOffered = false;
    // The server emulates software breakpoints instead of writing an instruction into memory (QEMU).
    bool bSoftwareBreakpointsKeepMemory = false;
    // Catch the faults of an algorithm run, which many servers show no other way (the core runs on into the
    // exception's handler until the run times out): on an R-class core with breakpoints on its exception
    // vectors (undefined instruction 0x04, prefetch abort 0x0C, data abort 0x10, in flash: hardware ones but
    // where the server emulates them), on an M-class core as mClassFaults says.
    bool bCatchFaults = false;
    BreakpointType faultBreakpoints = BreakpointType::kHardware;
    MClassFaultCatch mClassFaults = MClassFaultCatch::kHandlerBreakpoint;
    // The monitor commands that make the server halt an M-class core on a HardFault (kMonitorCommands).
    std::vector<std::string> vMClassCatchCommands;
    // Said once to a user who reads memory: what the server's answers to reads may hide (OpenOCD answers a
    // read it cannot make with zeros unless configured otherwise). Empty: the server reports failed reads.
    std::string sReadCaveat;
    // Said to a user who finds no server listening: why this server may have gone.
    std::string sAbsenceNote;
    // The target has a flash controller that the algorithms program. False for QEMU's machine without a
    // board, RAM where the chip has flash: an erase or a load there would report changes that did not happen.
    bool bFlashController = true;
    // The target's data byte order when the caller knows the core (an R-class core's CPSR.E is then made to
    // match); without it an R-class core's CPSR.E tells, on a server that sends registers little-endian.
    std::optional<bool> bigEndian;
    std::chrono::milliseconds replyTimeout{5000};
    // How long the stop reply may take after an interrupt.
    std::chrono::milliseconds interruptTimeout{1000};
};

GdbServerSettings PresetFor(GdbServerKind kind);

}  // namespace remote
