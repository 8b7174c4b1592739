// A byte stream between a GDB client and its server that counts the client's packets and, at a chosen one,
// either drops the connection (the packet never reaches the server) or hands the server's reply to it on as
// "E01". Everything else passes unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "remote/ByteStream.h"
#include "remote/Packet.h"

namespace sweep {

enum class LinkFault {
    kDrop,        // the connection is lost
    kErrorReply,  // the server's reply becomes E01
};

const char* LinkFaultName(LinkFault fault);

class FaultyStream : public remote::ByteStream {
  public:
    explicit FaultyStream(std::unique_ptr<remote::ByteStream> inner);

    // Packets are counted from 0 again from here on; packet `index` meets `fault`.
    void FailPacket(size_t index, LinkFault fault);
    // Counts from 0 again, without a fault.
    void StartCounting();
    // Packets the client sent since counting started.
    size_t Packets() const { return m_uiPackets; }

    bool Write(std::string_view bytes) override;
    remote::ReadResult Read(std::chrono::milliseconds timeout) override;
    const std::string& Peer() const override { return m_sPeer; }

  private:
    // Reads through the packet reader until whole events have come: the reply to replace, or the rest of a
    // packet that came with it.
    remote::ReadResult ReplaceReply(std::chrono::milliseconds timeout);
    // The event's bytes as the client is to see them; the reply to replace becomes E01.
    std::string Reframed(const remote::StreamEvent& event);

    std::unique_ptr<remote::ByteStream> m_pInner;
    std::string m_sPeer;
    size_t m_uiPackets = 0;
    std::optional<size_t> m_faultAt;
    LinkFault m_fault = LinkFault::kDrop;
    bool m_bReplacing = false;  // the next reply from the server is the one to replace
    remote::PacketReader m_reader;
};

}  // namespace sweep
