/*
 * Passes bytes straight through until the packet chosen by FailPacket is written, then either
 * destroys the inner stream or raises a flag that sends reads through the packet reader. There the
 * server's bytes are split into events and framed again, with the reply swapped for the error. Raw
 * reading resumes once the flag is down and the reader holds nothing more.
 */
#include "FaultyStream.h"

namespace sweep {
namespace {

constexpr const char* kErrorReply = "E01";

// Console output ('O' packets) comes before a reply and is not one.
bool IsConsoleOutput(const std::string& payload) {
    // "OK" also starts with 'O' but is a real reply, so it stays replaceable.
    return !payload.empty() && payload[0] == 'O' && payload != "OK";
}

}  // namespace

const char* LinkFaultName(LinkFault fault) {
    return fault == LinkFault::kDrop ? "connection dropped" : "E01 reply";
}

// The peer's name is copied because a drop destroys the inner stream; it is read through m_pInner
// since `inner` has already been moved from.
FaultyStream::FaultyStream(std::unique_ptr<remote::ByteStream> inner)
    : m_pInner(std::move(inner)), m_sPeer(m_pInner->Peer()) {}

void FaultyStream::FailPacket(size_t index, LinkFault fault) {
    StartCounting();
    // Must follow StartCounting, which clears it.
    m_faultAt = index;
    m_fault = fault;
}

void FaultyStream::StartCounting() {
    m_uiPackets = 0;
    m_faultAt.reset();
}

bool FaultyStream::Write(std::string_view bytes) {
    if (m_pInner == nullptr) {
        return false;
    }
    // Only writes starting with '$' count. With index 2 the third one matches; an empty m_faultAt
    // matches no count.
    if (!bytes.empty() && bytes[0] == '$' && m_uiPackets++ == m_faultAt) {
        if (m_fault == LinkFault::kDrop) {
            m_pInner.reset();
            return false;
        }
        m_bReplacing = true;
    }
    return m_pInner->Write(bytes);
}

remote::ReadResult FaultyStream::Read(std::chrono::milliseconds timeout) {
    if (m_pInner == nullptr) {
        return {remote::ReadStatus::kClosed, ""};
    }
    // Bytes still in the reader go out before any newer raw ones, or the client would miss them.
    return m_bReplacing || m_reader.Pending() != 0 ? ReplaceReply(timeout) : m_pInner->Read(timeout);
}

remote::ReadResult FaultyStream::ReplaceReply(std::chrono::milliseconds timeout) {
    for (;;) {
        std::string passed;
        while (const std::optional<remote::StreamEvent> event = m_reader.Next()) {
            passed += Reframed(*event);
        }
        // An ack that comes alone is handed on at once; the flag stays up for a later read.
        if (!passed.empty()) {
            return {remote::ReadStatus::kData, passed};
        }
        remote::ReadResult read = m_pInner->Read(timeout);
        if (read.status != remote::ReadStatus::kData) {
            return read;
        }
        m_reader.Feed(read.sBytes.data(), read.sBytes.size());
    }
}

std::string FaultyStream::Reframed(const remote::StreamEvent& event) {
    switch (event.kind) {
        case remote::StreamEvent::Kind::kAck:
            return std::string(1, remote::kAck);
        case remote::StreamEvent::Kind::kNack:
            return std::string(1, remote::kNack);
        case remote::StreamEvent::Kind::kInterrupt:
            return std::string(1, remote::kInterrupt);
        case remote::StreamEvent::Kind::kPacket:
            break;
    }
    if (!m_bReplacing || IsConsoleOutput(event.sPayload)) {
        return remote::FramePacket(event.sPayload);
    }
    m_bReplacing = false;
    return remote::FramePacket(kErrorReply);
}

}  // namespace sweep
