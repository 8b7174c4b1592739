// What a debugger host needs of a target, and no more: memory as bytes, the core registers, breakpoints,
// resuming until the core halts, reset, and what kind of core and data byte order it has. The simulated chip
// and a GDB server are two ports; everything else a host does (IFlashHost, the algorithm programs and their
// symbols, register ids, memory units, holding and merging writes) is DebuggerHost's, written once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tolvaric/HostRegisterIds.h"

namespace hostkit {

// R-class cores have a CPSR (mode, Thumb and big-endian data bits); M-class cores an xPSR (Thumb bit only).
enum class CoreProfile { kRClass, kMClass };

// The core registers a host reads and writes; each port maps them onto its own numbering.
enum class CoreRegister : unsigned {
    kR0 = 0,
    kSp = 13,
    kLr = 14,
    kPc = 15,
    kStatus = 16,  // CPSR on R-class, xPSR on M-class
};
constexpr unsigned kCoreRegisterCount = 17;
// Bits of an R-class core's CPSR that a host sets for a run.
constexpr uint32_t kCpsrThumb = 1u << 5;  // T: Thumb state
// E: big-endian data.
constexpr uint32_t kCpsrBigEndian = static_cast<uint32_t>(tolvaric::kBigEndianStatusBit);
// The condition flags N, Z, C, V, Q and GE of a CPSR or xPSR: results of earlier instructions, which nothing
// that starts at a function's entry depends on.
constexpr uint32_t kStatusConditionFlags = 0xF80F0000;
// The most bytes a software breakpoint replaces (an ARM instruction; a Thumb one takes two): a write that
// meets any of them must not reach a target that patches memory while the breakpoint is in.
constexpr uint32_t kSoftwareBreakpointSize = 4;
constexpr CoreRegister GeneralRegister(unsigned index) {
    return static_cast<CoreRegister>(index);
}

enum class HaltReason {
    kBreakpoint,  // at one of the breakpoints set
    kFault,       // the core took a fault (abort, undefined instruction, ...)
    kTimeout,     // it did not halt in time; the port has stopped it
    kOther,       // it stopped for another reason
};

struct Halt {
    HaltReason reason = HaltReason::kBreakpoint;
    uint32_t uiPc = 0;    // where the core stands; for a fault, the faulting instruction
    std::string sDetail;  // the fault's kind, or what the time-out was ("10 s", "200000000 instructions")
    // Registers whose values came with the halt (a GDB server's expedited registers), as the core holds them.
    std::map<CoreRegister, uint32_t> registers;
};

// How a reset leaves the core: halted, or running on its own.
enum class ResetMode { kHalt, kRun };

// A range of target memory.
struct MemoryRange {
    uint32_t uiStart = 0;
    uint32_t uiLength = 0;
};

// A failure of a port: a refused access, a lost connection, a server that does not answer. The text is for
// the user and names what failed.
class PortError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TargetPort {
  public:
    virtual ~TargetPort() = default;

    virtual bool BigEndian() const = 0;  // the target's data byte order
    virtual CoreProfile Profile() const = 0;
    // The RAM the target has, where algorithm programs may be loaded; empty when the port cannot tell.
    virtual std::vector<MemoryRange> Ram() const = 0;
    // Whether memory may be written where a breakpoint is set (true for hardware and emulated breakpoints;
    // false for software breakpoints that replace an instruction, which must be taken out first).
    virtual bool BreakpointsKeepMemory() const = 0;
    // The largest number of bytes one memory access should move (the link's packet size); 0: no limit.
    virtual size_t LargestAccess() const = 0;

    // Raises PortError for a write the port knows it will refuse (flash cells a plain write cannot change,
    // say), so that a host holding its writes can fail the call that makes one. Ports that cannot tell accept
    // every write here.
    virtual void CheckWritable(uint32_t address, size_t count) const {
        static_cast<void>(address);
        static_cast<void>(count);
    }
    // `count` bytes from `address`, in the target's memory order. Raise PortError.
    virtual void ReadMemory(uint32_t address, uint8_t* bytes, size_t count) = 0;
    virtual void WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) = 0;
    virtual uint32_t ReadRegister(CoreRegister reg) = 0;
    virtual void WriteRegister(CoreRegister reg, uint32_t value) = 0;
    virtual void SetBreakpoint(uint32_t address) = 0;
    virtual void ClearBreakpoint(uint32_t address) = 0;
    // Resumes the core, at `startAt` when given (the program counter is set on the way) or where it stands,
    // and waits until it halts, at most `timeout` (a port without a clock may bound the run otherwise).
    virtual Halt Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds timeout) = 0;
    // Resets the target and halts its core, or leaves it running on its own (a port whose core never runs
    // without a host, the simulated chip's, halts it either way).
    virtual void Reset(ResetMode mode) = 0;
};

}  // namespace hostkit
