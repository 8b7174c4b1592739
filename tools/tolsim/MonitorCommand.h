// The server's own commands, which a client sends with qRcmd (GDB: "monitor <command>"): "reset", "reset
// halt" and "reset run" reset the chip with the CPU halted (the simulated CPU runs only while a client
// continues it).
#pragma once

#include <string>
#include <string_view>

#include "Execution.h"

namespace tolsim {

struct MonitorAnswer {
    std::string sOutput;  // text for the client's console, sent as O packets before the result; may be empty
    bool bOk = true;
};

// `hexCommand` is the command as qRcmd carries it, in hex.
MonitorAnswer RunMonitorCommand(Execution& execution, std::string_view hexCommand);

}  // namespace tolsim
