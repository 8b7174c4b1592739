// The built tolsim running in the background with its output in pipes, as a user starts it. Given port 0 it
// takes a free port and names it in its first line ("... listening on 127.0.0.1:PORT"), which Port() reads.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolsim_test {

struct ProcessEnd {
    int exitCode = -1;
    std::string sOut;
    std::string sErr;
};

class TolsimProcess {
  public:
    explicit TolsimProcess(const std::vector<std::string>& arguments);
    ~TolsimProcess();  // kills a process that still runs
    TolsimProcess(const TolsimProcess&) = delete;
    TolsimProcess& operator=(const TolsimProcess&) = delete;

    // The port it listens on; 0 when it ended without listening.
    uint16_t Port();
    void Signal(int signal);
    // Waits for the end of the process (killing one that hangs) and returns everything it wrote.
    ProcessEnd Finish();

  private:
    // Reads what is there, waiting a while; false once both pipes are closed.
    bool ReadSome();

    pid_t m_child = -1;
    int m_out = -1;
    int m_err = -1;
    ProcessEnd m_end;
};

// tolsim run to its end (help, usage and input errors).
ProcessEnd RunTolsim(const std::vector<std::string>& arguments);

}  // namespace tolsim_test
