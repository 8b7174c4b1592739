// A listening TCP socket on 127.0.0.1 at a port the system picks, for the tests of the TCP stream and to
// hand to QEMU: the port is known and free before anyone connects, and a connection waits in the backlog
// until it is accepted.
#pragma once

#include <cstdint>
#include <string>

namespace test_support {

class LoopbackListener {
  public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t Port() const { return m_usPort; }
    // The listening socket, which a child process inherits.
    int Handle() const { return m_iListening; }
    // Stops listening: connecting to the port is then refused.
    void Close();

    // Takes the connection that waits; the test's end of it.
    void Accept();
    void Send(const std::string& bytes) const;
    // What arrived on the accepted connection, waiting for it at most a second.
    std::string Received() const;
    // Closes the accepted connection.
    void Hang();

  private:
    int m_iListening = -1;
    int m_iAccepted = -1;
    uint16_t m_usPort = 0;
};

}  // namespace test_support
