// One client's session: the packets of the protocol subset that tolsim serves, answered on the simulated
// chip until the client detaches (D), kills (k) or closes the connection, or the server is told to stop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Execution.h"
#include "ServerCounters.h"
#include "flashkit/GdbFlashServer.h"
#include "remote/ServerLink.h"
#include "sim/SimulatedDevice.h"

namespace tolsim {

enum class SessionEnd {
    kDetached,  // D: the server listens for the next client
    kKilled,    // k: the server exits
    kClosed,    // the client closed the connection
    kStopped,   // the server was told to stop (SIGINT, SIGTERM)
};

class GdbSession {
  public:
    // `keepFlash` saves the chip's flash (on D and k) and says whether that worked; `stopRequested` says
    // whether the server is to stop, also while the target runs. With `flash`, the memory map and the flash
    // packets are its to answer (--flash-map).
    GdbSession(sim::SimulatedDevice& device, remote::ServerLink& link, ServerCounters& counters,
               std::function<bool()> keepFlash, std::function<bool()> stopRequested,
               flashkit::GdbFlashServer* flash = nullptr);

    SessionEnd Serve();

  private:
    // The reply to `packet`; nullopt for a packet that gets none.
    std::optional<std::string> Answer(const std::string& packet);
    std::optional<std::string> Dispatch(const std::string& packet);
    std::string AnswerQuery(std::string_view packet);
    std::string AnswerMonitor(std::string_view hexCommand);
    std::string AnswerBreakpoint(std::string_view packet);
    std::string AnswerVCont(std::string_view actions);
    // 'c' or 's' with an optional start address (hex); E00 for one that is not well formed.
    std::string Resume(char action, std::string_view address);
    std::string Detach();

    sim::SimulatedDevice& m_device;
    remote::ServerLink& m_link;
    ServerCounters& m_counters;
    std::function<bool()> m_keepFlash;
    std::function<bool()> m_stopRequested;
    flashkit::GdbFlashServer* m_pFlash;
    Execution m_execution;
    std::optional<SessionEnd> m_end;
};

}  // namespace tolsim
