// tolsim as a whole: the command line, the chip opened as tolflash opens it (the state file and its lock),
// the listening socket, one client after another, the flash saved after each and on exit, the counters.
#pragma once

#include <ostream>

namespace tolsim {

// The process's exit code: 0, 2 for a usage error, 3 for an input that cannot be used (a chip, a state
// file, the address to listen on), 1 for any other failure.
int RunTolsim(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tolsim
