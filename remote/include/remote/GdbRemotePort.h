// A target behind a GDB server as a target port: memory, the core registers, breakpoints and runs through a
// GdbRemoteClient, with what differs between servers taken from GdbServerSettings. The core's profile comes
// from the server's target description; the data byte order from the settings, CPSR.E or what the server
// tells (qHostInfo); the RAM from the
// server's memory map when it offers one.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostkit/TargetPort.h"
#include "remote/ByteStream.h"
#include "remote/CoreRegisterMap.h"
#include "remote/GdbRemoteClient.h"
#include "remote/GdbServerSettings.h"

namespace remote {

// The port cannot tell the target's data byte order: the caller must give it (GdbServerSettings::bigEndian).
class UnknownByteOrder : public hostkit::PortError {
  public:
    using hostkit::PortError::PortError;
};

class GdbRemotePort : public hostkit::TargetPort {
  public:
    // Negotiates with the server and reads what it says of the target. PortError when the server offers no
    // target description or describes no ARM core; UnknownByteOrder when the data byte order cannot be told.
    GdbRemotePort(std::unique_ptr<ByteStream> stream, GdbServerSettings settings);
    // Works between two requests of a session that another client negotiated and goes on with afterwards
    // (a proxy's, which relays that client's packets over `client`): reads the target description, the
    // memory map and the resume actions anew, and leaves the session as it is when it goes (no detach).
    // The client stays the caller's and must outlive the port. Throws as the constructor above.
    GdbRemotePort(GdbRemoteClient& client, GdbServerSettings settings);
    // Takes out the breakpoints it set itself and detaches from a session of its own; errors are ignored.
    ~GdbRemotePort() override;
    GdbRemotePort(const GdbRemotePort&) = delete;
    GdbRemotePort& operator=(const GdbRemotePort&) = delete;

    bool BigEndian() const override { return m_bBigEndian; }
    hostkit::CoreProfile Profile() const override { return m_registers.Profile(); }
    // The core's profile as the server told it (qHostInfo), where it was asked: it may differ from the
    // registers' profile (a simulator that runs an M-class chip's code on an R-class core).
    std::optional<hostkit::CoreProfile> ToldProfile() const { return m_hostInfo.profile; }
    std::vector<hostkit::MemoryRange> Ram() const override { return m_ram; }
    bool BreakpointsKeepMemory() const override;
    size_t LargestAccess() const override { return m_client.LargestMemoryWrite(); }

    void ReadMemory(uint32_t address, uint8_t* bytes, size_t count) override;
    void WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) override;
    uint32_t ReadRegister(hostkit::CoreRegister reg) override;
    void WriteRegister(hostkit::CoreRegister reg, uint32_t value) override;
    void SetBreakpoint(uint32_t address) override;
    void ClearBreakpoint(uint32_t address) override;
    // The PC written first when `startAt` is given (P, else G), then vCont;c when offered, else c. When no
    // stop comes within
    // `timeout` the target is interrupted and the halt is a time-out.
    hostkit::Halt Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds timeout) override;
    // To halt: the reset commands, then the byte order read again (and CPSR.E set to a byte order given).
    // To run: the commands that reset the target and leave it running (GdbServerSettings::vResetRunCommands),
    // after the port's own breakpoints are out (the host takes out its own first); afterwards the port only
    // detaches.
    void Reset(hostkit::ResetMode mode) override;

    const GdbServerSettings& Settings() const { return m_settings; }
    // The server's console output since the last call, for the user.
    // ... and what the port itself has to say (once), such as a fault catch the server refused.
    std::string TakeConsoleOutput();
    TrafficCounts Counts() const { return m_client.Counts(); }

  private:
    void ResetToHalt();
    void ResetToRun();
    uint32_t ReadCoreRegister(hostkit::CoreRegister reg);
    void WriteCoreRegister(hostkit::CoreRegister reg, uint32_t value);
    // CPSR (xPSR) as last read or written, else read.
    uint32_t Status();
    void MatchDataByteOrder();
    bool DataBigEndian();
    uint32_t Decode(const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Encode(uint32_t value) const;
    // The offset of `reg` in the `g` packet's bytes, checked against their number.
    size_t AllRegistersOffset(const std::vector<uint8_t>& all, hostkit::CoreRegister reg) const;
    unsigned BreakpointKind() const;
    void ArmFaultCatch();
    void ArmMClassFaultCatch();
    // False, and said once, when the server refuses the breakpoint: faults end runs at the time-out then.
    bool InsertFaultBreakpoint(uint32_t address);
    void LiftFaultCatch(uint32_t address, uint64_t count, std::optional<uint32_t> kept = std::nullopt);
    unsigned HandlerException(const StopReply& stop, bool interrupted);
    // A word of memory in the target's data byte order.
    uint32_t ReadWord(uint32_t address);
    hostkit::Halt Classify(const StopReply& stop, bool interrupted, std::chrono::milliseconds timeout);
    uint32_t StopPc(const StopReply& stop);
    std::map<hostkit::CoreRegister, uint32_t> Expedited(const StopReply& stop) const;

    // What both constructors do once the session is negotiated.
    void ReadTarget();

    GdbServerSettings m_settings;
    std::unique_ptr<GdbRemoteClient> m_pOwnClient;  // null when the session is another client's
    GdbRemoteClient& m_client;
    CoreRegisterMap m_registers;
    std::vector<hostkit::MemoryRange> m_ram;
    bool m_bVContContinue = false;
    bool m_bSingleReads = true;   // until p is answered empty: g from then on
    bool m_bSingleWrites = true;  // until P is answered empty: g and G from then on
    bool m_bBigEndian = false;
    HostInfo m_hostInfo;  // what the server told of its target, where it was asked
    bool m_bHostInfoAsked = false;
    std::optional<uint32_t> m_status;   // known until the next run or reset
    bool m_bThumbRun = false;           // the last run started in Thumb state
    std::set<uint32_t> m_breakpoints;   // the host's
    std::set<uint32_t> m_faultCatch;    // on exception vectors, the port's own
    bool m_bFaultCatchSettled = false;  // refused, or armed for the whole session: nothing more to arm
    std::optional<uint32_t> m_vectorTable;
    std::string m_sNotes;  // for the user, once
};

}  // namespace remote
