#include "remote/TcpListener.h"

#include "SocketPlatform.h"

#if !defined(_WIN32)
#include <arpa/inet.h>
#include <cerrno>
#endif

namespace remote {

// Owns the listening handle. As a member of its own it closes the handle even when the TcpListener
// constructor throws, in which case ~TcpListener does not run.
struct TcpListener::Socket {
    NativeSocket handle = kNoSocket;
    ~Socket() {
        if (handle != kNoSocket) {
            CloseSocket(handle);
        }
    }
};

namespace {

// The clients that connect while one is served wait here until the server answers them (with a refusal), so
// the queue is as long as the system allows.
constexpr int kBacklog = SOMAXCONN;

ListenFailure FailureOf(int error) {
#if defined(_WIN32)
    switch (error) {
        case WSAEADDRINUSE:
            return ListenFailure::kPortInUse;
        case WSAEADDRNOTAVAIL:
            return ListenFailure::kNoSuchAddress;
        case WSAEACCES:
            return ListenFailure::kNotPermitted;
        default:
            return ListenFailure::kOther;
    }
#else
    switch (error) {
        case EADDRINUSE:
            return ListenFailure::kPortInUse;
        case EADDRNOTAVAIL:
            return ListenFailure::kNoSuchAddress;
        case EACCES:
            return ListenFailure::kNotPermitted;
        default:
            return ListenFailure::kOther;
    }
#endif
}

AddressList Resolve(const ServerAddress& address) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is passed as decimal digits, so no service name has to be looked up.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int error =
        getaddrinfo(address.sHost.c_str(), std::to_string(address.usPort).c_str(), &hints, &found);
    if (error != 0) {
        throw ListenError(ListenFailure::kCannotResolve, gai_strerror(error));
    }
    return AddressList(found);
}

bool IsLoopbackAddress(const sockaddr_storage& bound) {
    if (bound.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(bound);
        return (ntohl(ipv4.sin_addr.s_addr) >> 24) == 127;
    }
    // Any family other than AF_INET is read as IPv6.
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

// A socket bound to `candidate` and listening, or kNoSocket with `error` set.
NativeSocket ListenOn(const addrinfo& candidate, int& error) {
    const NativeSocket handle = OpenSocket(candidate.ai_family, candidate.ai_socktype, candidate.ai_protocol);
    const int reuse = 1;
    if (handle == kNoSocket ||
        setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse) !=
            0 ||
        bind(handle, candidate.ai_addr, static_cast<int>(candidate.ai_addrlen)) != 0 ||
        listen(handle, kBacklog) != 0) {
        error = LastError();
        if (handle != kNoSocket) {
            CloseSocket(handle);
        }
        return kNoSocket;
    }
    return handle;
}

}  // namespace

TcpListener::TcpListener(const ServerAddress& address) : m_pSocket(std::make_unique<Socket>()) {
    StartSockets();
    const AddressList candidates = Resolve(address);
    int error = 0;
    for (const addrinfo* candidate = candidates.get(); candidate != nullptr && m_pSocket->handle == kNoSocket;
         candidate = candidate->ai_next) {
        m_pSocket->handle = ListenOn(*candidate, error);
    }
    if (m_pSocket->handle == kNoSocket) {
        // With no candidate to try, `error` is still 0 and there is no system text to show.
        // Otherwise it holds the code of the last candidate.
        throw ListenError(error == 0 ? ListenFailure::kNoSuchAddress : FailureOf(error),
                          error == 0 ? "no address to listen on" : ErrorText(error));
    }
    sockaddr_storage bound = {};
    socklen_t length = sizeof bound;
    // For port 0 the system picks a free port, which can only be learned from the bound socket.
    getsockname(m_pSocket->handle, reinterpret_cast<sockaddr*>(&bound), &length);
    m_sBound = NumericAddress(bound, length);
    m_bLoopback = IsLoopbackAddress(bound);
}

// Defined here because destroying the unique_ptr needs the complete Socket type.
TcpListener::~TcpListener() = default;

bool TcpListener::Queued(std::chrono::milliseconds timeout) {
    return PollOne(m_pSocket->handle, POLLIN, PollMilliseconds(timeout)) > 0;
}

std::unique_ptr<ByteStream> TcpListener::Accept(std::chrono::milliseconds timeout) {
    if (!Queued(timeout)) {
        return nullptr;
    }
    const NativeSocket client = AcceptOne(m_pSocket->handle);
    if (client == kNoSocket) {
        return nullptr;
    }
    PrepareConnection(client);
    sockaddr_storage peer = {};
    socklen_t length = sizeof peer;
    const bool named = getpeername(client, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
    return StreamOver(client, named ? NumericAddress(peer, length) : "client");
}

}  // namespace remote
