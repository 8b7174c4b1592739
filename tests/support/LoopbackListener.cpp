/*
 * Wraps one listening and at most one accepted socket, each descriptor being -1 while it is not
 * open. The constructor binds and listens, so clients can connect before Accept is called; Send
 * and Received then work on the accepted connection.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

LoopbackListener::LoopbackListener() {
    m_iListening = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes bind choose a free one; getsockname then writes the chosen
    // port back into `address`.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_iListening < 0 || bind(m_iListening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_iListening, 4) != 0 ||
        getsockname(m_iListening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on a loopback port");
    }
    m_usPort = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    Hang();
    Close();
}

void LoopbackListener::Close() {
    if (m_iListening >= 0) {
        close(m_iListening);
        m_iListening = -1;
    }
}

void LoopbackListener::Accept() {
    // Blocks until a client connects. Call Hang before accepting again, or the earlier descriptor
    // is lost.
    m_iAccepted = accept(m_iListening, nullptr, nullptr);
}

void LoopbackListener::Send(const std::string& bytes) const {
    if (send(m_iAccepted, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot send on the loopback connection");
    }
}

std::string LoopbackListener::Received() const {
    pollfd entry = {m_iAccepted, POLLIN, 0};
    char buffer[256];
    // One read of at most 256 bytes; a timeout, a closed peer and an error all give "".
    const ssize_t received = poll(&entry, 1, 1000) == 1 ? recv(m_iAccepted, buffer, sizeof buffer, 0) : 0;
    return std::string(buffer, received > 0 ? static_cast<size_t>(received) : 0);
}

void LoopbackListener::Hang() {
    if (m_iAccepted >= 0) {
        close(m_iAccepted);
        m_iAccepted = -1;
    }
}

}  // namespace test_support
