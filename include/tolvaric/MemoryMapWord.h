// The target's memory-map word: which address map the chip runs with. The plug-in reads it to place the flash
// ranges and to decide on a reset after a load; a host that predicts the plug-in's address answers from the
// device's layout needs the same values.
#pragma once

#include <cstdint>

namespace tolvaric {

constexpr uint32_t kMemoryMapWordAddress = 0xFFFFFFC4;
// The flash ranges lie this far above their configured addresses (the aliased map).
constexpr uint32_t kAliasedMemoryMap = 5;
constexpr uint32_t kAliasOffset = 0x08000000;
// The target is reset when a load ends.
constexpr uint32_t kResetAfterEventMemoryMap = 10;

}  // namespace tolvaric
