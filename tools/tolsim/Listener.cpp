#include "Listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "ToolError.h"

namespace tolsim {
namespace {

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

std::string Shown(const ListenAddress& address) {
    const bool bracketed = address.sHost.find(':') != std::string::npos;
    return (bracketed ? "[" + address.sHost + "]" : address.sHost) + ":" + std::to_string(address.usPort);
}

tolflash::ToolError CannotListen(const ListenAddress& address, const std::string& reason) {
    return tolflash::InputError("cannot listen on " + Shown(address) + ": " + reason);
}

std::string BindFailure(int error) {
    switch (error) {
        case EADDRINUSE:
            return "the port is in use (by another tolsim or GDB server?); choose another with --gdb "
                   "HOST:PORT";
        case EADDRNOTAVAIL:
            return "this machine has no such address; 127.0.0.1 listens on this machine only";
        case EACCES:
            return "permission denied (ports below 1024 need privileges); choose a higher port";
        default:
            return std::strerror(error);
    }
}

AddressList Resolve(const ListenAddress& address) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int error =
        getaddrinfo(address.sHost.c_str(), std::to_string(address.usPort).c_str(), &hints, &found);
    if (error != 0) {
        throw CannotListen(address, std::string("cannot resolve the host (") + gai_strerror(error) + ")");
    }
    return AddressList(found);
}

bool IsLoopbackAddress(const sockaddr_storage& bound) {
    if (bound.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(bound);
        return (ntohl(ipv4.sin_addr.s_addr) >> 24) == 127;
    }
    const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(bound);
    return IN6_IS_ADDR_LOOPBACK(&ipv6.sin6_addr) != 0;
}

std::string NumericAddress(const sockaddr_storage& bound, socklen_t length) {
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    getnameinfo(reinterpret_cast<const sockaddr*>(&bound), length, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
    return bound.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port
                                       : std::string(host) + ":" + port;
}

}  // namespace

Listener::Listener(const ListenAddress& address) {
    const AddressList candidates = Resolve(address);
    int failure = EADDRNOTAVAIL;
    for (const addrinfo* candidate = candidates.get(); candidate != nullptr && !m_socket.IsOpen();
         candidate = candidate->ai_next) {
        Socket socket(
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol));
        const int reuse = 1;
        if (!socket.IsOpen() ||
            setsockopt(socket.Descriptor(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
            bind(socket.Descriptor(), candidate->ai_addr, candidate->ai_addrlen) != 0 ||
            listen(socket.Descriptor(), 1) != 0) {
            failure = errno;
            continue;
        }
        m_socket = std::move(socket);
    }
    if (!m_socket.IsOpen()) {
        throw CannotListen(address, BindFailure(failure));
    }
    sockaddr_storage bound = {};
    socklen_t length = sizeof bound;
    getsockname(m_socket.Descriptor(), reinterpret_cast<sockaddr*>(&bound), &length);
    m_sBound = NumericAddress(bound, length);
    m_bLoopback = IsLoopbackAddress(bound);
}

std::optional<Connection> Listener::Accept(std::chrono::milliseconds timeout) {
    pollfd ready = {m_socket.Descriptor(), POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) {
        return std::nullopt;
    }
    Socket client(accept4(m_socket.Descriptor(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.IsOpen()) {
        return std::nullopt;
    }
    // Packets are small and each waits for its answer: send them at once.
    const int noDelay = 1;
    setsockopt(client.Descriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return Connection(std::move(client));
}

}  // namespace tolsim
