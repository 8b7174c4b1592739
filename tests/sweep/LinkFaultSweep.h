// Sweeps one operation of the plug-in over the GDB remote protocol: its clean run's packets are counted, then
// at each packet in turn the connection is dropped or the server's reply becomes E01. Every case must fail
// with a text that names the GDB server, and a new connection to the same server (a new port and host) must
// then run the operation to success and read the right flash back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GdbConnection.h"
#include "HostCallSweep.h"

namespace sweep {

struct LinkOperation {
    std::string sName;
    std::vector<std::pair<std::string, std::string>> vOptions;  // over the sweep options
    Operation prepare;  // run without faults on the connection before the operation (may be empty)
    Operation run;
    FlashPicture after;  // held after a successful run
};

class LinkFaultSweep {
  public:
    LinkFaultSweep(uint16_t port, LinkOperation operation);

    SweepOutcome Run();

  private:
    // A new connection with the operation's options, its availability queried and its preparation run;
    // null, with `problem` set, when that fails.
    std::unique_ptr<GdbConnection> Open(std::string& problem);
    // The operation without faults on a new connection: it must succeed and leave the right flash.
    std::vector<std::string> CheckCleanRun(size_t* packets);
    std::vector<std::string> CheckFailure(size_t index, LinkFault fault);

    uint16_t m_usPort;
    LinkOperation m_operation;
    sim::ChipDescription m_chip;
};

}  // namespace sweep
