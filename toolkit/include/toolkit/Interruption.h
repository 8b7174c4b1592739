// Ctrl-C (SIGINT) and termination requests (SIGTERM) while a tool runs. The first request is only
// recorded: the host then refuses the plug-in's next Yield and Run with kInterruptedText, so the running
// operation ends at its next step with the target as the last host call left it, the flash contents are kept
// as a board keeps them, and the run ends with exit code 130. A second request ends the process at once.
#pragma once

namespace toolkit {

constexpr const char* kInterruptedText = "interrupted";

// Installs the handlers for its lifetime (one at a time).
class InterruptionHandling {
  public:
    InterruptionHandling();
    ~InterruptionHandling();
    InterruptionHandling(const InterruptionHandling&) = delete;
    InterruptionHandling& operator=(const InterruptionHandling&) = delete;
};

bool InterruptionRequested();

}  // namespace toolkit
