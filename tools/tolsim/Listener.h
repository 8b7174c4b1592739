// The server's listening TCP socket: bound to the address --gdb gives, one client queued at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Connection.h"
#include "ListenAddress.h"
#include "Socket.h"

namespace tolsim {

class Listener {
  public:
    // Binds and listens. Throws an input error that says what to do when the address cannot be used (the
    // port in use, an address this machine does not have, a port that needs privileges).
    explicit Listener(const ListenAddress& address);

    // The bound address, numeric, with the port the system chose for port 0 ("127.0.0.1:3333", "[::1]:3333").
    const std::string& BoundAddress() const { return m_sBound; }
    // Whether only this machine can connect (127.0.0.0/8, ::1).
    bool IsLoopback() const { return m_bLoopback; }

    // Waits at most `timeout` for a client; nullopt when none came.
    std::optional<Connection> Accept(std::chrono::milliseconds timeout);

  private:
    Socket m_socket;
    std::string m_sBound;
    bool m_bLoopback = false;
};

}  // namespace tolsim
