// The target tolflash works on: a host (IFlashHost) in front of a device, its host property table, and the
// names that the plug-in's factory is given. The simulated chip is the one kind of target today; a hardware
// probe would be another implementation of this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "flashkit/LoadShape.h"
#include "hostkit/TargetPort.h"
#include "tolvaric/IFlashHost.h"

namespace tolflash {

using flashkit::kDirectLoadShape;
using flashkit::LoadShape;

class Target {
  public:
    virtual ~Target() = default;

    virtual IFlashHost& Host() = 0;
    virtual void SetProperty(const std::string& name, const std::string& value) = 0;
    // The target name handed to the plug-in's factory (never empty) and the CPU's instruction set name.
    virtual std::string Name() const = 0;
    virtual std::string CpuIsaName() const = 0;
    // The target's data byte order.
    virtual bool BigEndian() const = 0;
    // Keeps the flash contents for a later run, as a board keeps them.
    virtual void KeepFlashContents() = 0;
    // Where a load that keeps unwritten bytes keeps them on disk until it has programmed them back: beside
    // the simulated chip's state file, in the user's state directory for a board.
    virtual std::string KeptBytesFile() const = 0;
    // Resets the target and leaves its core halted, or running on its own (a simulated chip's core never runs
    // without a host, so both halt it). Throws a target error.
    using ResetMode = hostkit::ResetMode;
    virtual void Reset(ResetMode mode) = 0;
    // Whether the core runs on its own once reset to run; a simulated chip's core stays halted.
    virtual bool CoreRunsOnItsOwn() const { return true; }
    // What may explain the failure of an operation, from how the target's runs ended ("" when nothing does).
    virtual std::string FailureHint() const { return ""; }
    // Throws a target error, before anything is written, where erasing or programming flash cannot be done
    // and would be reported all the same (a GDB server's target without a flash controller).
    virtual void CheckFlashChanges() const {}
    // What a user who reads the target's memory should know of the bytes read; empty: nothing.
    virtual std::string ReadCaveat() const { return ""; }
    // What the target's side has said for the user since the last call (a GDB server's console output).
    virtual std::string TakeConsoleOutput() { return ""; }
    // How a load is best cut into blocks for this target.
    virtual LoadShape PreferredLoadShape() const { return kDirectLoadShape; }
};

struct SimulatedTargetRequest {
    std::string sChip;              // a shipped chip's name, or the path of a chip file (.toml)
    std::string sStateFile;         // empty: the chip's file in the user's state directory
    bool bFresh = false;            // start with erased flash instead of the state file's contents
    bool bWaitForState = false;     // wait while another run holds the state file, instead of failing
    std::string sInstallDirectory;  // reported from GetInstallDirectory; ends in a separator
};

struct GdbTargetRequest {
    std::string sAddress;             // HOST:PORT of the GDB server
    std::string sServer = "generic";  // the kind of server: openocd, jlink, pyocd, bmp, qemu, generic
    std::string sBreakpoints;         // sw, hw; empty: hw where the server offers them, else sw
    std::string sTimeout = "5";       // seconds to wait for an answer of the server
    std::string sCore;                // r4be, r4le, m3; empty: told by the server
    std::string sInstallDirectory;    // reported from GetInstallDirectory; ends in a separator
};

// Connects to the server; throws a usage error for a setting that is wrong and a target error when the server
// cannot be reached or does not describe an ARM core.
std::unique_ptr<Target> OpenGdbTarget(const GdbTargetRequest& request);

// Throws an input error for an unknown chip, an unreadable chip file or a state file that cannot be used or
// that another run holds; `onWait` is told the state file and the run that holds it before a wait for it.
std::unique_ptr<Target> OpenSimulatedTarget(
    const SimulatedTargetRequest& request,
    const std::function<void(const std::string& stateFile, const std::string& otherRun)>& onWait);

}  // namespace tolflash
