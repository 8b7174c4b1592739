// Several simulated boards at once (tolsim --count N), for production runs in tests and demonstrations: one
// tolsim process per board, on consecutive ports (from the port of --gdb; port 0 gives each a free port),
// board i keeping its flash in the state file of --state with "-i" before its extension. The group relays
// what its boards print and ends when all of them have; a stop request is passed on to each.
#pragma once

#include <ostream>

#include "CommandLine.h"

namespace tolsim {

// The exit code: 0 when every board's server ended well, else the highest of theirs.
int RunServerGroup(const ServerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tolsim
