/*
 * Speaks GDB's remote protocol over one blocking TCP connection to a loopback port, so that tests
 * see the server's raw replies. NextEvent moves received bytes into m_reader and takes events out
 * one at a time; NextReply and ClosedByServer build on it, and Request frames a payload, sends it
 * and waits for the next packet. The free functions at the end turn values into hex text or
 * instruction bytes.
 */
#include "RspClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolsim_test {
namespace {

// Differs from the empty reply, which in this protocol means that a request is not supported.
constexpr const char* kNoReply = "<none>";
// A guard against a server that hangs, not a time limit of any behaviour.
constexpr int kLongestWaitMs = 60'000;

}  // namespace

RspClient::RspClient(uint16_t port) {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_socket >= 0 && connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(m_socket);
        // Marks the client as unconnected, and keeps the destructor from closing the descriptor
        // again.
        m_socket = -1;
        return;
    }
    // An acknowledgment and the next packet go out at once, as GDB sends them.
    const int noDelay = 1;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

RspClient::~RspClient() {
    if (m_socket >= 0) {
        close(m_socket);
    }
}

void RspClient::SendRaw(const std::string& bytes) {
    if (m_socket >= 0) {
        // MSG_NOSIGNAL: writing to a connection the server has closed must not end the test
        // process with SIGPIPE.
        static_cast<void>(send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    }
}

std::optional<remote::StreamEvent> RspClient::NextEvent() {
    for (;;) {
        // One recv may bring several packets or part of one, so buffered events go first; polling
        // before that could wait for bytes already here.
        if (std::optional<remote::StreamEvent> event = m_reader.Next()) {
            return event;
        }
        pollfd ready = {m_socket, POLLIN, 0};
        char buffer[4096];
        const ssize_t got =
            poll(&ready, 1, kLongestWaitMs) > 0 ? recv(m_socket, buffer, sizeof buffer, 0) : 0;
        if (got <= 0) {
            return std::nullopt;
        }
        m_reader.Feed(buffer, static_cast<size_t>(got));
    }
}

std::string RspClient::NextReply() {
    for (std::optional<remote::StreamEvent> event; (event = NextEvent());) {
        if (event->kind == remote::StreamEvent::Kind::kPacket) {
            if (m_bAcknowledge) {
                SendRaw(std::string(1, remote::kAck));
            }
            return event->sPayload;
        }
    }
    return kNoReply;
}

std::string RspClient::Request(const std::string& payload) {
    SendRaw(remote::FramePacket(payload));
    return NextReply();
}

std::string RspClient::StartNoAckMode() {
    const std::string reply = Request("QStartNoAckMode");
    // Cleared only after the reply, so the OK itself is still acknowledged.
    m_bAcknowledge = false;
    return reply;
}

bool RspClient::ClosedByServer() {
    std::optional<remote::StreamEvent> event;
    while ((event = NextEvent()) && event->kind == remote::StreamEvent::Kind::kAck) {
    }
    return !event.has_value();
}

std::string Hex(const std::string& bytes) {
    return remote::HexText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string CodeWords(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (const uint32_t word : words) {
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>(word >> (8 * i));
        }
    }
    return bytes;
}

std::string CodeHalfwords(std::initializer_list<uint16_t> halfwords) {
    std::string bytes;
    for (const uint16_t halfword : halfwords) {
        bytes += static_cast<char>(halfword & 0xFF);
        bytes += static_cast<char>(halfword >> 8);
    }
    return bytes;
}

// 0x12345678 gives "12345678" in big-endian order and "78563412" in little-endian order.
std::string Word(uint32_t value, bool bigEndian) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * (bigEndian ? 3 - i : i)));
    }
    return Hex(bytes);
}

}  // namespace tolsim_test
