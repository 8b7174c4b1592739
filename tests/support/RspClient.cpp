#include "RspClient.h"

#include <gtest/gtest.h>

#include <vector>

#include "remote/TcpStream.h"

namespace tolsim_test {
namespace {

constexpr const char* kNoReply = "<none>";

}  // namespace

RspClient::RspClient(uint16_t port, std::chrono::milliseconds longestWait) : m_longestWait(longestWait) {
    try {
        m_stream = remote::ConnectTcp({"127.0.0.1", port}, m_longestWait);
    } catch (const hostkit::PortError&) {
        // Connected() tells the test.
    }
}

void RspClient::SendRaw(const std::string& bytes) {
    if (m_stream) {
        static_cast<void>(m_stream->Write(bytes));
    }
}

std::optional<remote::StreamEvent> RspClient::NextEvent() {
    for (;;) {
        if (std::optional<remote::StreamEvent> event = m_reader.Next()) {
            return event;
        }
        const remote::ReadResult got = m_stream ? m_stream->Read(m_longestWait) : remote::ReadResult{};
        if (!m_stream || got.status != remote::ReadStatus::kData) {
            return std::nullopt;
        }
        m_reader.Feed(got.sBytes.data(), got.sBytes.size());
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

std::string RspClient::ReadObject(const std::string& prefix) {
    std::string object;
    for (;;) {
        const std::string reply = Request(prefix + HexAddress(static_cast<uint32_t>(object.size())) + ",40");
        if (reply.empty() || (reply.front() != 'm' && reply.front() != 'l')) {
            ADD_FAILURE() << "qXfer reply " << reply;
            return object;
        }
        const std::vector<uint8_t> part = *remote::UnescapeBinary(reply.substr(1));
        object.append(part.begin(), part.end());
        if (reply.front() == 'l') {
            return object;
        }
    }
}

std::string RspClient::StartNoAckMode() {
    const std::string reply = Request("QStartNoAckMode");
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

std::string Word(uint32_t value, bool bigEndian) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * (bigEndian ? 3 - i : i)));
    }
    return Hex(bytes);
}

}  // namespace tolsim_test
