// tolflash from its arguments to its exit code: the command line, the options file, the console, the command
// and the closing summary or JSON result.
#pragma once

#include <ostream>

namespace tolflash {

int RunTolflash(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                bool outputIsTerminal);

}  // namespace tolflash
