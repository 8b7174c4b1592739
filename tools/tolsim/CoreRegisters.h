// The core registers as the client numbers them, the one register layout of the server: r0-r12, sp, lr, pc
// and cpsr (0-16), 32 bits each. The simulated CPU is the Cortex-R5 model for every chip (the M3 runs its
// Thumb-2 code there), so every chip has a CPSR. On the wire each value travels in the target's data byte
// order, as its memory does: a client that knows the target's byte order (GDB from the program's ELF, or
// "set endian big") reads registers and memory words alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/Cpu.h"

namespace tolsim {

constexpr size_t kRegisterCount = 17;
constexpr size_t kPcNumber = 15;
constexpr size_t kStatusNumber = 16;
constexpr size_t kRegisterBytes = 4;

// A register by the client's number: what the target description says of it, and the core register it is.
struct GdbRegister {
    const char* pName;
    const char* pType;  // the target description's type
    hostkit::CoreRegister reg;
};

const GdbRegister& GdbRegisterAt(size_t number);

// The program counter without the Thumb bit; `number` below kRegisterCount.
uint32_t ReadCoreRegister(const sim::Cpu& cpu, size_t number);
void WriteCoreRegister(sim::Cpu& cpu, size_t number, uint32_t value);

// A register value as 8 hex digits in the target's byte order, and back (nullopt for anything else).
std::string WireWord(uint32_t value, bool bigEndian);
std::optional<uint32_t> ParseWireWord(std::string_view hex, bool bigEndian);

}  // namespace tolsim
