/*
 * Reads "host:port" texts and connects to such addresses. ConnectTcp resolves the host and tries
 * the results one after another through ConnectOne, which connects in non-blocking mode so that
 * the wait can be limited. The first connected socket passes into a ByteStream; if none connects,
 * a PortError carries the reason of the last attempt.
 */
#include "remote/TcpStream.h"

#include "DurationText.h"
#include "SocketPlatform.h"
#include "common/TextFormat.h"
#include "hostkit/TargetPort.h"

namespace remote {
namespace {

// System error codes are positive, so -1 cannot be mistaken for one.
constexpr int kNoAnswer = -1;

// 0 once a connect in progress has succeeded, else the error code or kNoAnswer.
int PendingConnectResult(NativeSocket handle, std::chrono::milliseconds timeout) {
    if (PollOne(handle, POLLOUT, PollMilliseconds(timeout)) <= 0) {
        return kNoAnswer;
    }
    int code = 0;
    socklen_t size = sizeof code;
    // A socket also becomes ready when its connect has failed, for example when it was refused.
    // SO_ERROR tells the two apart.
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0) {
        return LastError();
    }
    return code;
}

// A connected socket in blocking mode, or kNoSocket with `error` set to the reason.
NativeSocket ConnectOne(const addrinfo& address, std::chrono::milliseconds timeout, std::string& error) {
    const NativeSocket handle = OpenSocket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (handle == kNoSocket) {
        error = ErrorText(LastError());
        return kNoSocket;
    }
    // Must come before connect(), which would otherwise block for as long as the system likes.
    SetBlocking(handle, false);
    int code = connect(handle, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0 ? 0 : LastError();
    if (code != 0 && ConnectPending(code)) {
        code = PendingConnectResult(handle, timeout);
    }
    if (code != 0) {
        // The error text is made before the socket is closed.
        error = code == kNoAnswer ? "no answer within " + DurationText(timeout) : ErrorText(code);
        CloseSocket(handle);
        return kNoSocket;
    }
    SetBlocking(handle, true);
    PrepareConnection(handle);
    return handle;
}

}  // namespace

std::optional<ServerAddress> ParseHostAndPort(std::string_view text) {
    // The last colon separates the port, so "[::1]:3333" splits behind the bracket.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        // An IPv6 address without brackets is refused: in "::1:3333" the last group could be
        // address or port.
        return std::nullopt;
    }
    unsigned long number = 0;
    for (const char c : port) {
        // Testing `number` before each digit keeps it from overflowing, however long the text.
        // "70000" passes the loop and is refused after it; a sixth digit would be refused here.
        if (c < '0' || c > '9' || number > 65535) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (host.empty() || port.empty() || number > 65535) {
        return std::nullopt;
    }
    return ServerAddress{std::string(host), static_cast<uint16_t>(number)};
}

std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
    std::optional<ServerAddress> address = ParseHostAndPort(text);
    // ParseHostAndPort lets port 0 through, but there is no server to connect to at that port.
    if (address && address->usPort == 0) {
        return std::nullopt;
    }
    return address;
}

std::string AddressText(const ServerAddress& address) {
    // ParseHostAndPort strips the brackets from an IPv6 host; here they are put back.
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
    const AddressList list(found);
    std::string error;
    // The timeout applies to each candidate: two silent addresses with 5 seconds each can take 10
    // seconds.
    for (const addrinfo* candidate = list.get(); candidate != nullptr; candidate = candidate->ai_next) {
        const NativeSocket handle = ConnectOne(*candidate, timeout, error);
        if (handle != kNoSocket) {
            return StreamOver(handle, peer);
        }
    }
    throw hostkit::PortError(FormatText("cannot connect to %s: %s", peer.c_str(), error.c_str()));
}

}  // namespace remote
