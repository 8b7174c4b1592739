// What a GDB server in front of an ARM core answers on tolflash's way to a reset, for tests that play the
// server themselves.
#pragma once

#include <string>

namespace cli_test {

// Its features, the core's description (all in target.xml, CPSR as register 25), the status register and
// its write; the empty reply for the rest.
std::string ResetServerReply(const std::string& packet);

}  // namespace cli_test
