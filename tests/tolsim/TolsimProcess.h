// The built tolsim running in the background with its output in pipes, as a user starts it. Given port 0 it
// takes a free port and names it in its first line ("... listening on 127.0.0.1:PORT"), which Port() reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BackgroundProcess.h"

namespace tolsim_test {

using test_support::ProcessEnd;

// The tolsim program beside the built tolflash.
std::string TolsimBinary();

class TolsimProcess : public test_support::BackgroundProcess {
  public:
    explicit TolsimProcess(const std::vector<std::string>& arguments,
                           const std::string& workingDirectory = "")
        : BackgroundProcess(TolsimBinary(), arguments, workingDirectory) {}

    // The port it listens on; 0 when it ended without listening.
    uint16_t Port();
};

// Runs tolsim to its end.
ProcessEnd RunTolsim(const std::vector<std::string>& arguments);

}  // namespace tolsim_test
