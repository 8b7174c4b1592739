// While a server serves its one client, every other client that connects is answered within a second and
// closed: its first packet gets the error reply "E.<text>", which GDB shows ("Remote failure reply:
// E.<text>") before it finds the connection closed. A client that sends no packet gets the reply unasked
// after a short wait. The refusals run on a thread of their own, which alone uses the listener while they
// last.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "remote/TcpListener.h"

namespace toolkit {

class ClientRefusals {
  public:
    // Starts refusing the clients that `listener` accepts with `text`, which says who holds the target.
    ClientRefusals(remote::TcpListener& listener, const std::string& text);
    // Stops refusing; a client still waiting for its answer is closed.
    ~ClientRefusals();
    ClientRefusals(const ClientRefusals&) = delete;
    ClientRefusals& operator=(const ClientRefusals&) = delete;

    // How many clients were refused so far.
    unsigned Refused() const { return m_uiRefused; }

  private:
    void Run();

    remote::TcpListener& m_listener;
    const std::string m_sReply;  // the acknowledgment of the client's packet and the framed error reply
    std::atomic<bool> m_bStop{false};
    std::atomic<unsigned> m_uiRefused{0};
    std::thread m_thread;  // last: it starts once the rest is in place
};

}  // namespace toolkit
