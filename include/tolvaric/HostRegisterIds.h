// The register ids the plug-in hands IFlashHost::ReadRegister and WriteRegister, which a host must answer.
#pragma once

#include <cstdint>

namespace tolvaric {

// The target's program counter.
constexpr uint64_t kProgramCounterId = 527;
// The target's status register on the R4 core (CPSR); its bit 9 is set when the target's data is big-endian.
constexpr uint64_t kStatusRegisterId = 528;
constexpr uint64_t kBigEndianStatusBit = uint64_t{1} << 9;
// A register of the host itself, not of the target: the plug-in sets its bit 0 while it programs when the
// device description asks for it (useDAP).
constexpr uint64_t kDapRegisterId = 0x61003009;

}  // namespace tolvaric
