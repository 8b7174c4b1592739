// The RAM that a GDB server's memory map (qXfer:memory-map:read) names: its <memory type="ram"> entries.
#pragma once

#include <string_view>
#include <vector>

#include "hostkit/TargetPort.h"

namespace remote {

// The RAM entries within the 32-bit address space (an entry reaching past its end is cut there). PortError
// for a map that is not well-formed XML or an entry without a valid start or length.
std::vector<hostkit::MemoryRange> ReadMemoryMapRam(std::string_view xml);

}  // namespace remote
