// One client's TCP connection: bytes in with a time limit, bytes out whole. A connection that the client
// closed or that failed stays closed.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "Socket.h"

namespace tolsim {

class Connection {
  public:
    explicit Connection(Socket socket) : m_socket(std::move(socket)) {}

    // Waits at most `timeout` for bytes and appends what came to `bytes`; false once the connection is
    // closed.
    bool ReceiveSome(std::string& bytes, std::chrono::milliseconds timeout);
    // Sends every byte, or closes the connection when the client is gone.
    void Send(std::string_view bytes);
    bool IsOpen() const { return m_socket.IsOpen(); }
    void Close() { m_socket.Close(); }

  private:
    Socket m_socket;
};

}  // namespace tolsim
