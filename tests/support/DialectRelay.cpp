/*
 * Sits between a debugger client and tolsim and alters the remote protocol on its way through, so
 * that tolsim looks like a server with another dialect. A background thread accepts clients one
 * after another and gives each a Session with its own connection to tolsim. The session receives a
 * packet, lets Answer settle it locally or forward it, and sends the reply; continue packets
 * differ, because their stop reply comes later and may be rewritten to mimic how another server
 * shows a fault. Register values are converted in both directions when byte order or the status
 * register's layout differs. An exception ends only its session and is kept as text for Failure.
 */
#include "DialectRelay.h"

#include <chrono>
#include <set>
#include <stdexcept>

#include "common/TextFormat.h"
#include "remote/DocumentRead.h"
#include "remote/GdbRemoteClient.h"
#include "remote/Packet.h"
#include "remote/ServerLink.h"
#include "remote/StopReply.h"
#include "remote/TcpStream.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTargetXmlRead = "qXfer:features:read:target.xml:";
constexpr size_t kCoreRegisters = 17;  // r0-r15 and the status register, as tolsim numbers them
constexpr unsigned kStatusNumber = 16;
constexpr uint32_t kFaultAddress = 0xDEAD0000;  // unmapped on every chip: a run moved there faults
constexpr uint32_t kHandler = 0x100;            // where a caught HardFault stands
constexpr uint32_t kHardFault = 3;
// The narrow registers of an M-profile description after xPSR: their numbers and bytes.
constexpr unsigned kFirstNarrow = 17;
// Indexed by register number minus kFirstNarrow, in the order msp, psp, primask, basepri,
// faultmask, control: register 20 is basepri, one byte. Registers of 1 or 3 bits still take a
// whole byte, two hex digits, on the wire.
constexpr unsigned kNarrowBytes[] = {4, 4, 1, 1, 1, 1};
// What a CPSR holds for a run of M-class code on tolsim's core: supervisor mode, IRQ and FIQ masked.
constexpr uint32_t kSupervisorMasked = 0x1D3;
constexpr uint32_t kCpsrThumb = 1u << 5;
constexpr uint32_t kCpsrBigEndian = 1u << 9;
// The condition and saturation flags, bits 27 to 31, lie at the same place in CPSR and xPSR, so
// one mask copies them either way.
constexpr uint32_t kFlags = 0xF8000000;

// Register values travel as bytes in target order: 0x12345678 becomes "12345678" for big-endian
// and "78563412" for little-endian.
std::string Wire(uint32_t value, bool bigEndian) {
    uint8_t bytes[4];
    for (size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * (bigEndian ? 3 - i : i)));
    }
    return remote::HexText(bytes, 4);
}

// The inverse of Wire. It accepts exactly four bytes, so an error reply or an empty one in place
// of a value throws and ends the session instead of passing as a number.
uint32_t FromWire(std::string_view hex, bool bigEndian) {
    const std::optional<std::vector<uint8_t>> bytes = remote::HexBytes(hex);
    if (!bytes || bytes->size() != 4) {
        throw std::runtime_error("not a register value: " + std::string(hex));
    }
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t{(*bytes)[i]} << (8 * (bigEndian ? 3 - i : i));
    }
    return value;
}

std::string Text(std::string_view hex) {
    const std::optional<std::vector<uint8_t>> bytes = remote::HexBytes(hex);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string HexOf(const std::string& text) {
    return remote::HexText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Registers without a regnum take the number after the one before them, so psp to control become
// 18 to 22, which must stay in step with kNarrowBytes.
std::string MProfileDescription(bool narrow) {
    std::string xml =
        "<?xml version=\"1.0\"?><target><architecture>arm</architecture>"
        "<feature name=\"org.gnu.gdb.arm.m-profile\">";
    for (unsigned i = 0; i < 13; ++i) {
        xml += FormatText("<reg name=\"r%u\" bitsize=\"32\" regnum=\"%u\"/>", i, i);
    }
    xml +=
        "<reg name=\"sp\" bitsize=\"32\" regnum=\"13\"/><reg name=\"lr\" bitsize=\"32\" regnum=\"14\"/>"
        "<reg name=\"pc\" bitsize=\"32\" regnum=\"15\"/><reg name=\"xPSR\" bitsize=\"32\" regnum=\"16\"/>"
        "</feature>";
    if (narrow) {
        xml +=
            "<feature name=\"org.gnu.gdb.arm.m-system\"><reg name=\"msp\" bitsize=\"32\" regnum=\"17\"/>"
            "<reg name=\"psp\" bitsize=\"32\"/><reg name=\"primask\" bitsize=\"1\"/>"
            "<reg name=\"basepri\" bitsize=\"8\"/><reg name=\"faultmask\" bitsize=\"1\"/>"
            "<reg name=\"control\" bitsize=\"3\"/></feature>";
    }
    return xml + "</target>";
}

}  // namespace

// One client's session, over a connection of its own to tolsim.
class DialectRelay::Session {
  public:
    Session(DialectRelay& relay, std::unique_ptr<remote::ByteStream> client)
        : m_relay(relay),
          m_dialect(relay.m_dialect),
          m_pClient(std::move(client)),
          m_link(*m_pClient, 0ms, 60s, m_counters),
          m_tolsim(remote::ConnectTcp(*remote::ParseServerAddress(relay.m_sTolsim), 5s), 5s) {
        // Acknowledgments on the tolsim side are settled here, independently of the client's side,
        // which drops them only when the client asks.
        if (m_tolsim.QuerySupported().bNoAckMode) {
            m_tolsim.StartNoAckMode();
        }
    }

    void Serve() {
        while (!m_bEnded) {
            // The callback lets the relay's destructor end a session that waits for a packet.
            const std::optional<std::string> packet =
                m_link.Receive([this] { return m_relay.m_bStopping.load(); });
            if (!packet) {
                return;
            }
            // No reply here means that Resume has dealt with the client itself.
            if (const std::optional<std::string> reply = Answer(*packet)) {
                m_link.Send(*reply);
            }
            // The client still acknowledges the OK to this packet, so acknowledgments may end only
            // after it was sent.
            if (*packet == "QStartNoAckMode") {
                m_link.EndAcknowledgments();
            }
        }
    }

  private:
    std::optional<std::string> Answer(const std::string& packet) {
        // This check comes first so that a probe without a target refuses everything outside
        // BeforeAttach, even packets that the relay could answer itself.
        if (m_dialect.bProbeAttach && !m_bAttached && !BeforeAttach(packet)) {
            return std::string("E01");
        }
        if (StartsWith(packet, "qSupported")) {
            // A stop reply nobody asked for goes out ahead of the real answer, and the client has
            // to cope with it.
            if (m_dialect.bStrayStop) {
                m_link.Send("T02thread:p01.01;");
            }
            return m_dialect.sSupported;
        }
        if (packet == "QStartNoAckMode") {
            return std::string("OK");
        }
        // An empty reply is the protocol's way of saying that a packet is not supported.
        if (packet == "qHostInfo") {
            return std::string();
        }
        if (StartsWith(packet, kTargetXmlRead) && m_dialect.bMProfile) {
            return remote::AnswerDocumentRead(MProfileDescription(m_dialect.bNarrowRegisters),
                                              std::string_view(packet).substr(kTargetXmlRead.size()));
        }
        if (StartsWith(packet, "qRcmd,")) {
            return Monitor(Text(std::string_view(packet).substr(6)));
        }
        // Attaching works only after a scan, and a hard reset clears both states, so the client
        // must then scan and attach again.
        if (StartsWith(packet, "vAttach;")) {
            m_bAttached = m_bScanned;
            return std::string(m_bAttached ? "T05" : "E01");
        }
        if (StartsWith(packet, "Z1") || StartsWith(packet, "z1")) {
            return HardwareBreakpoint(packet);
        }
        if (packet == "c" || StartsWith(packet, "c") || StartsWith(packet, "vCont;c")) {
            Resume(packet);
            return std::nullopt;
        }
        // The flag does not cut the exchange short: a detach still goes to tolsim, and Serve sends
        // its reply before the loop sees the flag.
        if (packet == "D" || StartsWith(packet, "D;") || packet == "k") {
            m_bEnded = true;
        }
        if (Translated()) {
            if (std::optional<std::string> reply = RegisterPacket(packet)) {
                return reply;
            }
        }
        return Forward(packet);
    }

    // What a probe answers before it has a target.
    static bool BeforeAttach(const std::string& packet) {
        return StartsWith(packet, "qSupported") || packet == "QStartNoAckMode" ||
               StartsWith(packet, "qRcmd,") || StartsWith(packet, "vAttach;") || packet == "qHostInfo" ||
               packet == "vCont?" || StartsWith(packet, "D");
    }

    std::string Monitor(const std::string& command) {
        if (m_dialect.bProbeAttach && command == "swdp_scan") {
            // Console output goes ahead as an O packet with hex text; the OK returned below
            // completes the command.
            m_link.Send("O" + HexOf("Target voltage: 3.3V\nAvailable Targets:\n 1 Tolvaric\n"));
            m_bScanned = true;
            return "OK";
        }
        if (m_dialect.bProbeAttach && command == "hard_srst") {
            Forward("qRcmd," + HexOf("reset halt"));
            m_bScanned = m_bAttached = false;
            return "OK";
        }
        if (!m_dialect.sVectorCatchCommand.empty() && command == m_dialect.sVectorCatchCommand) {
            m_bVectorCatch = true;
            return "OK";
        }
        std::string forwarded = command;
        // Each entry is compared with the client's original command, so a translated command is
        // not translated again. An entry with an empty translation is acknowledged without
        // reaching tolsim, and a command without an entry goes on unchanged.
        for (const auto& [server, tolsim] : m_dialect.vMonitorCommands) {
            if (command == server && tolsim.empty()) {
                return "OK";
            }
            forwarded = command == server ? tolsim : forwarded;
        }
        const std::string reply = Forward("qRcmd," + HexOf(forwarded));
        // A probe reports failure as console text in hex instead of an error code.
        return m_dialect.bProbeAttach && reply != "OK" ? HexOf("Failed\n") : reply;
    }

    std::string HardwareBreakpoint(const std::string& packet) {
        if (m_dialect.bRefusesHardwareBreakpoints) {
            return "";
        }
        // The address stands between the two commas: for "Z1,10,4" they are at 2 and 5, which
        // leaves "10", address 0x10. It is remembered because CatchOnVector needs to know which
        // vectors hold a breakpoint.
        const size_t comma = packet.find(',');
        const uint32_t address =
            static_cast<uint32_t>(remote::HexNumber(std::string_view(packet).substr(
                                                        comma + 1, packet.find(',', comma + 1) - comma - 1))
                                      .value_or(0));
        if (packet[0] == 'Z') {
            m_hardware.insert(address);
        } else {
            m_hardware.erase(address);
        }
        return Forward(packet);
    }

    void Resume(const std::string& packet) {
        if (packet[0] == 'c' && packet.size() > 1) {
            m_relay.m_bSawContinueAddress = true;  // and the address is ignored, as some servers do
        }
        m_uiException = 0;
        // Runs count from 1 within a session: with m_uiFaultRun at 3, the third continue starts at
        // the unmapped address and faults. The pc must be written before the run starts.
        if (++m_uiRuns == m_relay.m_uiFaultRun) {
            Forward(FormatText("P%x=", 15u) + Wire(kFaultAddress, m_relay.m_bBigEndian));
        }
        m_tolsim.SendPacket(packet[0] == 'c' ? std::string("c") : packet);
        for (;;) {
            // The short wait lets the loop alternate between tolsim's output and an interrupt from
            // the client. After an interrupt is passed on, the loop keeps waiting, since tolsim's
            // stop reply is still to come.
            const std::optional<std::string> reply = m_tolsim.ReceivePacket(20ms);
            if (reply && (*reply)[0] == 'O' && *reply != "OK") {
                m_link.Send(*reply);
            } else if (reply) {
                m_link.Send(Stopped(*reply));
                return;
            } else if (m_link.InterruptArrived()) {
                if (!m_link.Open()) {
                    return;
                }
                m_tolsim.Interrupt();
            }
        }
    }

    // The client's stop reply for tolsim's.
    std::string Stopped(const std::string& reply) {
        const std::optional<remote::StopReply> stop = remote::ParseStopReply(reply);
        // Replies that are not signal stops carry nothing to translate and pass unchanged.
        if (!stop || stop->kind != remote::StopReply::Kind::kSignal) {
            return reply;
        }
        const bool fault = stop->uiCode == remote::kSignalIllegal || stop->uiCode == remote::kSignalBus ||
                           stop->uiCode == remote::kSignalSegmentation;
        if (fault && m_dialect.bFaultsRunOn) {
            const uint32_t pc = FromWire(Forward("pf"), m_relay.m_bBigEndian);
            // A fault that nothing catches is not reported as a stop: the client sees a core that
            // keeps running until it interrupts. A caught one looks like an ordinary breakpoint
            // stop.
            if (!(m_dialect.bMProfile ? CatchHardFault(pc) : CatchOnVector(*stop, pc))) {
                return RunOn();
            }
            return "T05";
        }
        const unsigned signal =
            fault && m_dialect.bFaultSignal11 ? remote::kSignalSegmentation : stop->uiCode;
        if (!Translated() && signal == stop->uiCode) {
            return reply;
        }
        // The reply is rebuilt with only the pc, register 0f, in the client's byte order; the
        // registers in tolsim's own reply would be in the wrong order.
        return FormatText("T%02x0f:", signal) + ToClient(15, Forward("pf")) + ";";
    }

    // An R-class core takes the exception: it stops where a breakpoint lies on the vector.
    bool CatchOnVector(const remote::StopReply& stop, uint32_t pc) {
        // The vectors are prefetch abort at 0x0C, undefined instruction at 0x04 and data abort at
        // 0x10. A fetch fault is recognised only by the pc standing at kFaultAddress.
        const uint32_t vector = pc == kFaultAddress                     ? 0x0C
                                : stop.uiCode == remote::kSignalIllegal ? 0x04
                                                                        : 0x10;
        if (m_hardware.count(vector) == 0) {
            return false;
        }
        // The link register is offset as the core does it: a data abort at 0x8000 leaves 0x8008 in
        // lr, the other two exceptions pc + 4.
        SetTolsim(14, pc + (vector == 0x10 ? 8 : 4));
        SetTolsim(15, vector);
        return true;
    }

    // An M-class core stacks its frame and enters the HardFault handler, where a vector catch stops it.
    bool CatchHardFault(uint32_t pc) {
        if (!m_bVectorCatch) {
            return false;
        }
        // The frame is eight words with the return address at offset 0x18, the only word written
        // here. With sp at 0x2000, the new sp is 0x1FE0 and the faulting pc goes to 0x1FF8.
        const uint32_t sp = FromWire(Forward("pd"), m_relay.m_bBigEndian) - 32;
        Forward(FormatText("M%x,4:", sp + 0x18) + Wire(pc, m_relay.m_bBigEndian));
        SetTolsim(13, sp);
        SetTolsim(15, kHandler);
        m_uiException = kHardFault;
        return true;
    }

    // The core runs on in the exception's handler until the client interrupts it.
    std::string RunOn() {
        // tolsim stays halted at the fault meanwhile; only the client is kept waiting. A closed
        // link ends the wait too.
        while (m_link.Open() && !m_link.InterruptArrived()) {
            std::this_thread::sleep_for(10ms);
        }
        return "T02";
    }

    // Takes the value in tolsim's own meaning, so it bypasses ToTolsim and its status register
    // conversion.
    void SetTolsim(unsigned number, uint32_t value) {
        Forward(FormatText("P%x=", number) + Wire(value, m_relay.m_bBigEndian));
    }

    // Little-endian registers make a difference only on a big-endian chip; elsewhere both sides
    // already agree on the order.
    bool Translated() const {
        return m_dialect.bMProfile || (m_dialect.bLittleEndianRegisters && m_relay.m_bBigEndian);
    }

    bool ClientBigEndian() const { return m_relay.m_bBigEndian && !m_dialect.bLittleEndianRegisters; }

    // A register's value from tolsim's order and meaning to the client's.
    std::string ToClient(unsigned number, std::string_view hex) {
        uint32_t value = FromWire(hex, m_relay.m_bBigEndian);
        if (m_dialect.bMProfile && number == kStatusNumber) {
            // The Thumb bit moves from bit 5 to bit 24 and the exception number fills the low
            // bits: CPSR 0x600001F3 becomes 0x61000000, or 0x61000003 after a caught HardFault.
            value = (value & kFlags) | ((value & kCpsrThumb) != 0 ? 1u << 24 : 0) | m_uiException;
        }
        return Wire(value, ClientBigEndian());
    }

    std::string ToTolsim(unsigned number, std::string_view hex) {
        uint32_t value = FromWire(hex, ClientBigEndian());
        if (m_dialect.bMProfile && number == kStatusNumber) {
            // Mode and interrupt masks have no counterpart in xPSR, so fixed ones are put in, and
            // the exception number is dropped. 0x61000000 becomes 0x600003F3 on a big-endian chip
            // and 0x600001F3 on a little-endian one.
            value = kSupervisorMasked | (value & kFlags) | ((value >> 24 & 1) != 0 ? kCpsrThumb : 0) |
                    (m_relay.m_bBigEndian ? kCpsrBigEndian : 0);
        }
        return Wire(value, m_relay.m_bBigEndian);
    }

    // p, P, g and G in the client's order and numbering; nullopt for any other packet.
    std::optional<std::string> RegisterPacket(const std::string& packet) {
        if (packet == "g") {
            const std::string all = Forward("g");
            std::string translated;
            for (unsigned n = 0; n < kCoreRegisters; ++n) {
                translated += ToClient(n, std::string_view(all).substr(8 * n, 8));
            }
            // tolsim has no values for these registers, so they read as zeros, 24 digits in all,
            // to give the reply the length that the description promises.
            for (const unsigned bytes : kNarrowBytes) {
                translated += m_dialect.bNarrowRegisters ? std::string(2 * bytes, '0') : "";
            }
            return translated;
        }
        if (packet[0] == 'G') {
            std::string translated = "G";
            // Only the core registers are taken over, starting after the letter G; narrow values
            // that follow them are ignored.
            for (unsigned n = 0; n < kCoreRegisters; ++n) {
                translated += ToTolsim(n, std::string_view(packet).substr(1 + 8 * n, 8));
            }
            return Forward(translated);
        }
        if (packet[0] != 'p' && packet[0] != 'P') {
            return std::nullopt;
        }
        // In "P10=..." the number is "10", register 16. A p packet has no equals sign, and the
        // huge length that results makes substr take the rest of the packet.
        const size_t equals = packet.find('=');
        const auto number = static_cast<unsigned>(
            remote::HexNumber(std::string_view(packet).substr(1, equals - 1)).value_or(0));
        // Writes to narrow registers are acknowledged but not kept, so a later read still gives
        // zeros.
        if (number >= kFirstNarrow) {
            return packet[0] == 'P' ? std::string("OK")
                                    : std::string(2 * kNarrowBytes[number - kFirstNarrow], '0');
        }
        if (packet[0] == 'p') {
            return ToClient(number, Forward(packet));
        }
        return Forward(packet.substr(0, equals + 1) +
                       ToTolsim(number, std::string_view(packet).substr(equals + 1)));
    }

    // The packet to tolsim, its reply as sent; its console output goes on to the client.
    std::string Forward(const std::string& packet) {
        m_tolsim.SendPacket(packet);
        for (;;) {
            const std::optional<std::string> reply = m_tolsim.ReceivePacket(5s);
            if (!reply) {
                throw std::runtime_error("tolsim did not answer " + packet);
            }
            // Console output also starts with O, so OK has to be told apart from it. An empty
            // reply, meaning an unsupported packet, is returned as it is. Every packet received
            // starts the five seconds anew.
            if ((*reply)[0] != 'O' || *reply == "OK") {
                return *reply;
            }
            m_link.Send(*reply);
        }
    }

    DialectRelay& m_relay;
    const Dialect& m_dialect;
    // m_link is built from the client stream and the counters, so both must stay declared before
    // it.
    std::unique_ptr<remote::ByteStream> m_pClient;
    remote::LinkCounters m_counters;
    remote::ServerLink m_link;
    remote::GdbRemoteClient m_tolsim;
    bool m_bEnded = false;
    bool m_bScanned = false;
    bool m_bAttached = false;
    bool m_bVectorCatch = false;
    unsigned m_uiRuns = 0;
    uint32_t m_uiException = 0;     // the exception an M-class core is in, as xPSR shows it
    std::set<uint32_t> m_hardware;  // hardware breakpoints set
};

// Port 0 lets the system choose a free port on the loopback interface.
DialectRelay::DialectRelay(Dialect dialect, const std::string& tolsimAddress, bool bigEndian)
    : m_dialect(std::move(dialect)),
      m_sTolsim(tolsimAddress),
      m_bBigEndian(bigEndian),
      m_listener(*remote::ParseHostAndPort("127.0.0.1:0")),
      m_thread([this] { Serve(); }) {}

// The accept loop sees the flag within about 50 ms, and a session waiting for a packet sees it
// through its callback; the join then waits for the thread to finish.
DialectRelay::~DialectRelay() {
    m_bStopping = true;
    m_thread.join();
}

std::string DialectRelay::Failure() const {
    const std::lock_guard<std::mutex> lock(m_failureLock);
    return m_sFailure;
}

// Runs on the relay's thread while a test may call Failure from its own, hence the lock. Failures
// add up, one per line, so a later session does not hide an earlier one.
void DialectRelay::Fail(const std::string& failure) {
    const std::lock_guard<std::mutex> lock(m_failureLock);
    m_sFailure += failure + "\n";
}

void DialectRelay::Serve() {
    while (!m_bStopping) {
        std::unique_ptr<remote::ByteStream> client = m_listener.Accept(50ms);
        if (!client) {
            continue;
        }
        try {
            // The session is a temporary, so its connections are gone before the next client is
            // accepted, also when it throws.
            Session(*this, std::move(client)).Serve();
        } catch (const std::exception& error) {
            Fail(error.what());
        }
    }
}

}  // namespace test_support
