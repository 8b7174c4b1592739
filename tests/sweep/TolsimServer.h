// The built tolsim serving a simulated chip on a free loopback port, from erased flash kept in a state file
// of its own, one client after another until it is destroyed.
#pragma once

#include <cstdint>
#include <string>

#include "BackgroundProcess.h"
#include "TempDirectory.h"

namespace sweep {

class TolsimServer {
  public:
    explicit TolsimServer(const std::string& chip);

    // The port it listens on; 0 when it did not start.
    uint16_t Port() const { return m_usPort; }
    // What it wrote, once it has ended (at once when it has not started).
    std::string Errors() { return m_process.Finish().sErr; }

  private:
    test_support::TempDirectory m_directory;
    test_support::BackgroundProcess m_process;
    uint16_t m_usPort = 0;
};

}  // namespace sweep
