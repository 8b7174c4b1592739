// The client side of the GDB remote serial protocol: one method per packet, each sending one request and
// reading its reply. Values travel as the server sends them (register bytes in its order); what they mean is
// GdbRemotePort's business. Every failure is a PortError naming what was asked ("reading 4 bytes at
// 0x08000000: the GDB server answered E01"); console output ('O' packets) is collected for the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/ByteStream.h"
#include "remote/ConsoleOutput.h"
#include "remote/HostInfo.h"
#include "remote/PacketChannel.h"
#include "remote/StopReply.h"
#include "remote/TargetDescription.h"

namespace remote {

// The packet size GDB assumes of a server that does not name one.
constexpr size_t kDefaultPacketSize = 400;
// The smallest packet size the client works with: a word of memory must fit in an M packet.
constexpr size_t kSmallestPacketSize = 64;

// What the server said it supports in its reply to qSupported.
struct ServerFeatures {
    size_t uiPacketSize = kDefaultPacketSize;  // the largest packet, '$', '#' and checksum included
    bool bNoAckMode = false;                   // QStartNoAckMode+
    bool bTargetDescription = false;           // qXfer:features:read+
    bool bMemoryMap = false;                   // qXfer:memory-map:read+
    bool bMultiprocess = false;                // multiprocess+
    bool bVContSupported = false;              // vContSupported+: vCont? names the actions
    bool bHardwareBreakpoints = false;         // hwbreak+: the server reports hardware breakpoints it has
};

// What went over the link, for the benchmarks.
struct TrafficCounts {
    uint64_t ullPacketsSent = 0;
    uint64_t ullPacketsReceived = 0;
    uint64_t ullMemoryBytesRead = 0;
    uint64_t ullMemoryBytesWritten = 0;
};

enum class BreakpointType { kSoftware, kHardware };  // Z0/z0 and Z1/z1

class GdbRemoteClient {
  public:
    GdbRemoteClient(std::unique_ptr<ByteStream> stream, std::chrono::milliseconds replyTimeout);

    // qSupported. An empty reply leaves the defaults.
    const ServerFeatures& QuerySupported();
    // QStartNoAckMode: no acknowledgments from here on.
    void StartNoAckMode();
    // qXfer:features:read of one document of the target description, all of it.
    std::string ReadFeatureDocument(const std::string& name);
    // qXfer:memory-map:read, all of it.
    std::string ReadMemoryMap();

    // qHostInfo: what the server says of its target; nullopt when it does not support the query.
    std::optional<HostInfo> QueryHostInfo();

    // m, in pieces that fit the packet size.
    void ReadMemory(uint32_t address, uint8_t* bytes, size_t count);
    // X, in pieces that fit the packet size; M from the first X that is answered empty on.
    void WriteMemory(uint32_t address, const uint8_t* bytes, size_t count);
    // The most bytes one M packet carries.
    size_t LargestMemoryWrite() const;

    // p: the register's bytes as sent; nullopt when the server does not support p.
    std::optional<std::vector<uint8_t>> ReadRegister(const RegisterInfo& reg);
    // P: false when the server does not support P.
    bool WriteRegister(const RegisterInfo& reg, const std::vector<uint8_t>& value);
    // g and G: all registers, laid out by number.
    std::vector<uint8_t> ReadAllRegisters();
    void WriteAllRegisters(const std::vector<uint8_t>& values);

    // Z0/Z1 and z0/z1; `kind` is the breakpoint's size (2 for Thumb, 4 for ARM code).
    void InsertBreakpoint(BreakpointType type, uint32_t address, unsigned kind);
    // The same; false when the server does not support that type of breakpoint (an empty reply).
    bool TryInsertBreakpoint(BreakpointType type, uint32_t address, unsigned kind);
    void RemoveBreakpoint(BreakpointType type, uint32_t address, unsigned kind);

    // vCont?: whether the server offers vCont's continue action.
    bool QueryVContContinue();
    // c (never "c addr": servers differ on the address); the stop reply is awaited with WaitForStop.
    void Continue();
    // vCont;c
    void ContinueAll();
    // The stop reply after a resume, console output collected on the way; nullopt when none came within
    // `timeout`. A target that exited or was terminated is an error.
    std::optional<StopReply> WaitForStop(std::chrono::milliseconds timeout);
    // The interrupt byte: the server stops the target and sends a stop reply.
    void Interrupt();

    // qRcmd: a monitor command; its output is collected. The reply time covers all of its answer. Returns the
    // text of a reply that is the command's output itself (hex) instead of OK; nullopt after OK.
    std::optional<std::string> RunMonitorCommand(const std::string& command);
    // vAttach: attaches to the process (a probe's target); the core halts and the stop reply comes.
    StopReply Attach(unsigned process);
    // D, or "D;1" once multiprocess was agreed.
    void Detach();

    // --- For a proxy that relays another client's session over this connection, and uses the session itself
    // between two of that client's requests: the negotiation is the other client's.
    // Sends a packet's payload as the other client sent it; the replies are the caller's to receive.
    void SendPacket(std::string_view payload);
    // The next packet's payload as the server sent it (not yet expanded), within `timeout`; nullopt when none
    // came.
    std::optional<std::string> ReceivePacket(std::chrono::milliseconds timeout);
    // Takes what the server supports from its reply (as sent) to the other client's qSupported.
    void TakeSupported(const std::string& reply);
    // The other client and the server agreed on QStartNoAckMode: no acknowledgments here from now on either.
    void NoAckModeAgreed() { m_channel.StopAcknowledging(); }

    const ServerFeatures& Features() const { return m_features; }
    // The console output collected since the last call (the newest kConsoleKept bytes of it).
    std::string TakeConsoleOutput();
    TrafficCounts Counts() const;
    const std::string& Peer() const { return m_channel.Peer(); }

  private:
    // Sends `request` and returns the reply, expanded; PortError naming `what` for an error reply.
    std::string Ask(std::string_view request, const std::string& what);
    // The next reply, expanded; PortError naming `what` for an error reply.
    std::string Answer(const std::string& packet, const std::string& what);
    // The features a qSupported reply (expanded) names.
    void ReadFeatures(const std::string& reply, const std::string& what);
    // An 'O' packet's text added to the console output; false for any other reply.
    bool TakeOutput(const std::string& reply, const std::string& what);
    void ExpectOk(const std::string& reply, const std::string& what);
    std::string ReadTransfer(const std::string& object, const std::string& annex, const std::string& what);
    void ReadMemoryPiece(uint32_t address, uint8_t* bytes, size_t count);
    // The bytes of the front of `bytes` that one X packet took; nullopt when the server does not support X.
    std::optional<size_t> WriteBinaryPiece(uint32_t address, const uint8_t* bytes, size_t count);
    void WriteHexPiece(uint32_t address, const uint8_t* bytes, size_t count);
    // False for an empty reply.
    bool ChangeBreakpoint(char letter, BreakpointType type, uint32_t address, unsigned kind);

    PacketChannel m_channel;
    ServerFeatures m_features;
    bool m_bBinaryWrites = true;  // until X is answered empty
    ConsoleOutput m_console;
    uint64_t m_ullBytesRead = 0;
    uint64_t m_ullBytesWritten = 0;
};

}  // namespace remote
