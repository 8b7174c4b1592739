#include "remote/TcpStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "DurationText.h"
#include "common/TextFormat.h"
#include "hostkit/TargetPort.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace remote {
namespace {

// --- The platform's sockets: the only code here that differs between Windows and POSIX systems.
#if defined(_WIN32)
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;

void StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    static_cast<void>(started);
}
int LastError() {
    return WSAGetLastError();
}
bool ConnectPending(int error) {
    return error == WSAEWOULDBLOCK;
}
std::string ErrorText(int error) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}
void CloseSocket(NativeSocket handle) {
    closesocket(handle);
}
void SetBlocking(NativeSocket handle, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    ioctlsocket(handle, FIONBIO, &nonBlocking);
}
void KeepSignalsAway(NativeSocket) {}
int PollOne(NativeSocket handle, short events, int milliseconds) {
    WSAPOLLFD entry = {handle, events, 0};
    return WSAPoll(&entry, 1, milliseconds);
}
long SendSome(NativeSocket handle, const char* bytes, size_t count) {
    return send(handle, bytes, static_cast<int>(count), 0);
}
long ReceiveSome(NativeSocket handle, char* bytes, size_t count) {
    return recv(handle, bytes, static_cast<int>(count), 0);
}
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;

void StartSockets() {}
int LastError() {
    return errno;
}
bool ConnectPending(int error) {
    return error == EINPROGRESS;
}
std::string ErrorText(int error) {
    return std::strerror(error);
}
void CloseSocket(NativeSocket handle) {
    close(handle);
}
void SetBlocking(NativeSocket handle, bool blocking) {
    const int flags = fcntl(handle, F_GETFL, 0);
    fcntl(handle, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}
// A write to a closed connection must fail, not end the process.
void KeepSignalsAway(NativeSocket handle) {
#if defined(SO_NOSIGPIPE)
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#else
    static_cast<void>(handle);
#endif
}
int PollOne(NativeSocket handle, short events, int milliseconds) {
    pollfd entry = {handle, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready;
}
long SendSome(NativeSocket handle, const char* bytes, size_t count) {
#if defined(MSG_NOSIGNAL)
    return send(handle, bytes, count, MSG_NOSIGNAL);
#else
    return send(handle, bytes, count, 0);
#endif
}
long ReceiveSome(NativeSocket handle, char* bytes, size_t count) {
    long received;
    do {
        received = recv(handle, bytes, count, 0);
    } while (received < 0 && errno == EINTR);
    return received;
}
#endif
// --- End of the platform's sockets.

int PollMilliseconds(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::min<long long>(std::max<long long>(timeout.count(), 0), INT_MAX));
}

class TcpStream : public ByteStream {
  public:
    TcpStream(NativeSocket handle, std::string peer) : m_socket(handle), m_sPeer(std::move(peer)) {}
    ~TcpStream() override { CloseSocket(m_socket); }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const long sent = SendSome(m_socket, bytes.data(), bytes.size());
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    ReadResult Read(std::chrono::milliseconds timeout) override {
        const int ready = PollOne(m_socket, POLLIN, PollMilliseconds(timeout));
        if (ready == 0) {
            return {ReadStatus::kTimeout, {}};
        }
        char buffer[4096];
        const long received = ready < 0 ? -1 : ReceiveSome(m_socket, buffer, sizeof buffer);
        if (received <= 0) {
            return {ReadStatus::kClosed, {}};
        }
        return {ReadStatus::kData, std::string(buffer, static_cast<size_t>(received))};
    }

    const std::string& Peer() const override { return m_sPeer; }

  private:
    NativeSocket m_socket;
    std::string m_sPeer;
};

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

constexpr int kNoAnswer = -1;

// 0 once a connect in progress has succeeded, else the error code or kNoAnswer.
int PendingConnectResult(NativeSocket handle, std::chrono::milliseconds timeout) {
    if (PollOne(handle, POLLOUT, PollMilliseconds(timeout)) <= 0) {
        return kNoAnswer;
    }
    int code = 0;
    socklen_t size = sizeof code;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0) {
        return LastError();
    }
    return code;
}

// A connected socket in blocking mode, or kNoSocket with `error` set to the reason.
NativeSocket ConnectOne(const addrinfo& address, std::chrono::milliseconds timeout, std::string& error) {
    const NativeSocket handle = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (handle == kNoSocket) {
        error = ErrorText(LastError());
        return kNoSocket;
    }
    SetBlocking(handle, false);
    int code = connect(handle, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0 ? 0 : LastError();
    if (code != 0 && ConnectPending(code)) {
        code = PendingConnectResult(handle, timeout);
    }
    if (code != 0) {
        error = code == kNoAnswer ? "no answer within " + DurationText(timeout) : ErrorText(code);
        CloseSocket(handle);
        return kNoSocket;
    }
    SetBlocking(handle, true);
    KeepSignalsAway(handle);
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return handle;
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    unsigned long number = 0;
    for (const char c : port) {
        if (c < '0' || c > '9' || number > 65535) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (host.empty() || port.empty() || number == 0 || number > 65535) {
        return std::nullopt;
    }
    return ServerAddress{std::string(host), static_cast<uint16_t>(number)};
}

std::string AddressText(const ServerAddress& address) {
    const bool bracketed = address.sHost.find(':') != std::string::npos;
    return FormatText(bracketed ? "[%s]:%u" : "%s:%u", address.sHost.c_str(), unsigned{address.usPort});
}

std::unique_ptr<ByteStream> ConnectTcp(const ServerAddress& address, std::chrono::milliseconds timeout) {
    StartSockets();
    const std::string peer = AddressText(address);
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup =
        getaddrinfo(address.sHost.c_str(), std::to_string(address.usPort).c_str(), &hints, &found);
    if (lookup != 0) {
        throw hostkit::PortError(FormatText("cannot connect to %s: %s", peer.c_str(), gai_strerror(lookup)));
    }
    const std::unique_ptr<addrinfo, AddressListDeleter> list(found);
    std::string error;
    for (const addrinfo* candidate = list.get(); candidate != nullptr; candidate = candidate->ai_next) {
        const NativeSocket handle = ConnectOne(*candidate, timeout, error);
        if (handle != kNoSocket) {
            return std::make_unique<TcpStream>(handle, peer);
        }
    }
    throw hostkit::PortError(FormatText("cannot connect to %s: %s", peer.c_str(), error.c_str()));
}

}  // namespace remote
