// The memory packets: m (read, as hex), M (write hex data), X (write binary data). Memory is the chip's as a
// debugger reaches it: flash cells read but refuse a plain write (E01), as a board's flash does; the flash
// controller's registers take aligned 32-bit accesses; unmapped memory answers E01.
#pragma once

#include <string>
#include <string_view>

#include "ServerCounters.h"
#include "sim/SimulatedDevice.h"

namespace tolsim {

// `packet` starts with 'm', 'M' or 'X'; the reply. Counts the bytes moved.
std::string AnswerMemoryPacket(sim::SimulatedDevice& device, std::string_view packet,
                               ServerCounters& counters);

}  // namespace tolsim
