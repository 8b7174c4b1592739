// GDB itself (gdb-multiarch, the client nobody here wrote) in batch mode against the built tools: tolsim
// serving a simulated chip, and tolflash gdb-proxy in front of a GDB server. Each test works in its own
// directory with its own state file; a test skips when gdb-multiarch is not installed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BackgroundProcess.h"
#include "TolflashFixture.h"

namespace cli_test {

// tolsim is built beside tolflash.
std::string TolsimBinary();

// A background process that names where it listens in a line of its standard output ("... listening on
// HOST:PORT" for tolsim, "listening for GDB on HOST:PORT, ..." for the proxy).
class ListeningProcess : public test_support::BackgroundProcess {
  public:
    ListeningProcess(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& marker);
    // HOST:PORT; empty when the process ended without listening.
    const std::string& Address() const { return m_sAddress; }
    // Ends it as a user does (SIGTERM) and returns everything it wrote.
    test_support::ProcessEnd Stop();

  private:
    std::string m_sAddress;
};

class GdbSessionFixture : public ToolFixture {
  protected:
    void SetUp() override;

    // tolsim serving the test's chip (tv5701-r4be, which the example image is built for) from erased flash.
    std::unique_ptr<ListeningProcess> StartTolsim(std::vector<std::string> arguments);
    // The GDB command that connects through the proxy started by GDB on standard input and output.
    static std::string ThroughProxy(const std::string& server, const std::vector<std::string>& options = {});
    // gdb-multiarch -batch -nx with `commands` (each an -ex) on the example ELF image: what it wrote, its
    // messages and those of the proxy it started included. Fails the test for a sanitizer's report in them.
    test_support::ProcessEnd RunGdb(const std::vector<std::string>& commands);

    // The example image, as GDB loads it and as its raw binary (which starts at address 0).
    static std::string Elf();
    static std::string ImageBytes();
};

// How often `part` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& part);

}  // namespace cli_test
