// A listening TCP socket, the server's end: bound to a HOST:PORT (port 0: one the system chooses), as many
// connections queued as the system allows, each accepted connection a ByteStream. The platform's socket code
// lives in remote/src/SocketPlatform.cpp alone.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "remote/ByteStream.h"
#include "remote/TcpStream.h"

namespace remote {

enum class ListenFailure {
    kCannotResolve,  // the host is no name or address this machine can look up
    kPortInUse,
    kNoSuchAddress,  // the address is not one of this machine's
    kNotPermitted,   // a port that needs privileges
    kOther,
};

// Why the socket cannot listen; the text is the system's.
class ListenError : public std::runtime_error {
  public:
    ListenError(ListenFailure failure, const std::string& text)
        : std::runtime_error(text), m_failure(failure) {}
    ListenFailure Failure() const { return m_failure; }

  private:
    ListenFailure m_failure;
};

class TcpListener {
  public:
    // Binds and listens; ListenError when the address cannot be used.
    explicit TcpListener(const ServerAddress& address);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // The bound address, numeric, with the port the system chose for port 0 ("127.0.0.1:3333", "[::1]:3333").
    const std::string& BoundAddress() const { return m_sBound; }
    // Whether only this machine can connect (127.0.0.0/8, ::1).
    bool IsLoopback() const { return m_bLoopback; }

    // Waits at most `timeout` for a client to be queued, without accepting it; whether one is.
    bool Queued(std::chrono::milliseconds timeout);
    // Waits at most `timeout` for a client; nullptr when none came. The stream names the client by its
    // numeric address ("127.0.0.1:40312"), as BoundAddress writes it.
    std::unique_ptr<ByteStream> Accept(std::chrono::milliseconds timeout);

  private:
    struct Socket;
    std::unique_ptr<Socket> m_pSocket;
    std::string m_sBound;
    bool m_bLoopback = false;
};

}  // namespace remote
