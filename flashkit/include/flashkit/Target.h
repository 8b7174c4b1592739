// A target a command or a flash server runs on: the debugger host (IFlashHost) in front of a device, and the
// names that the plug-in's factory is given. The simulated chip and a board behind a GDB server (or a GDB
// session relayed to one) are targets; a hardware probe would be another implementation of this interface.
// What a kind of target need not offer has a default here.
#pragma once

#include <string>

#include "flashkit/HostProperties.h"
#include "flashkit/LoadShape.h"
#include "hostkit/DebuggerHost.h"
#include "hostkit/TargetPort.h"

namespace flashkit {

class Target {
  public:
    virtual ~Target() = default;

    // The host over the target; breakpoints that it leaves in the target are taken out when it goes.
    virtual hostkit::DebuggerHost& Host() = 0;
    // Sets each of `properties` as a host property.
    void SetProperties(const PropertyMap& properties);
    // The target name handed to the plug-in's factory (never empty) and the CPU's instruction set name.
    virtual std::string Name() const = 0;
    virtual std::string CpuIsaName() const = 0;
    // The target's data byte order.
    virtual bool BigEndian() const = 0;
    // Keeps the flash contents for a later run, as a board keeps them: by default the host sends what it
    // holds.
    virtual void KeepFlashContents();
    // Where a load that keeps unwritten bytes keeps them on disk until it has programmed them back: by
    // default in the user's state directory, one file per target name ("gdb:127.0.0.1:3333" keeps in
    // gdb_127.0.0.1_3333.kept).
    virtual std::string KeptBytesFile() const;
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

  protected:
    // A reset through `port`, the one the host drives: the host sends what it holds and takes its breakpoints
    // out, then the port resets the target. Throws a target error ("reset: ..." and what the port said).
    void ResetThrough(hostkit::TargetPort& port, ResetMode mode);
};

}  // namespace flashkit
