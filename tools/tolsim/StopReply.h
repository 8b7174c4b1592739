// Why the target halted, as the client is told: a signal number in a T stop reply with the PC and CPSR
// expedited, so that a client learns the core's state without asking.
#pragma once

#include <cstdint>
#include <string>

namespace tolsim {

// The POSIX signal numbers that GDB's stop replies use.
enum class StopSignal : uint8_t {
    kInterrupt = 2,  // SIGINT: the client's interrupt byte
    kIllegal = 4,    // SIGILL: an instruction the core cannot execute, or an exception it has no handler for
    kTrap = 5,       // SIGTRAP: a breakpoint, a finished step, a halt
    kSegmentation = 11  // SIGSEGV: an access the memory map refuses
};

struct TargetStop {
    StopSignal signal = StopSignal::kTrap;
    uint32_t uiPc = 0;
    uint32_t uiStatus = 0;  // CPSR
};

// "T05", "0f:<pc>;" and "10:<cpsr>;", the values in the target's byte order.
std::string StopReplyText(const TargetStop& stop, bool bigEndian);

}  // namespace tolsim
