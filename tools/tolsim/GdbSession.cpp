/*
 * Takes one client's packets off the link in turn, answers each on the simulated chip and sends
 * the reply before it takes the next. Serve loops, Answer turns runtime errors into an error
 * reply, and Dispatch picks the handler by the packet's first character. A handler ends the
 * session by setting m_end, which Serve looks at only after the reply has gone out. The device is
 * shared by the memory, register and run handlers, so each sees what the others changed.
 */
#include "GdbSession.h"

#include <stdexcept>

#include "MemoryPackets.h"
#include "MonitorCommand.h"
#include "RegisterPackets.h"
#include "Replies.h"
#include "TargetDescription.h"
#include "common/TextFormat.h"
#include "remote/HexPair.h"
#include "remote/HostInfo.h"
#include "remote/Packet.h"

namespace tolsim {
namespace {

constexpr std::string_view kFeaturesRead = "qXfer:features:read:";
constexpr std::string_view kMonitor = "qRcmd,";
constexpr std::string_view kVCont = "vCont;";

// substr cuts the length to what the text has, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The size is written in hex, as the protocol wants it: 0x4000 goes out as "PacketSize=4000".
std::string SupportedFeatures() {
    return FormatText("PacketSize=%zx;QStartNoAckMode+;qXfer:features:read+;vContSupported+;hwbreak+",
                      kPacketSize);
}

}  // namespace

// The device, link, counters and flash server are borrowed and must outlive the session. The
// breakpoints live in m_execution, so the next client's session starts without them.
GdbSession::GdbSession(sim::SimulatedDevice& device, remote::ServerLink& link, ServerCounters& counters,
                       std::function<bool()> keepFlash, std::function<bool()> stopRequested,
                       flashkit::GdbFlashServer* flash)
    : m_device(device),
      m_link(link),
      m_counters(counters),
      m_keepFlash(std::move(keepFlash)),
      m_stopRequested(std::move(stopRequested)),
      m_pFlash(flash),
      m_execution(device) {}

SessionEnd GdbSession::Serve() {
    while (!m_end) {
        const std::optional<std::string> packet = m_link.Receive(m_stopRequested);
        if (!packet) {
            // Receive gives no packet for either reason, so the stop request is asked again to
            // tell them apart; it wins when both hold.
            return m_stopRequested() ? SessionEnd::kStopped : SessionEnd::kClosed;
        }
        if (const std::optional<std::string> reply = Answer(*packet)) {
            m_link.Send(*reply);
        }
        // Acknowledgments end only after the OK is sent, because that reply still belongs to the
        // acknowledged mode.
        if (*packet == "QStartNoAckMode") {
            m_link.EndAcknowledgments();
        }
    }
    return *m_end;
}

std::optional<std::string> GdbSession::Answer(const std::string& packet) {
    try {
        return Dispatch(packet);
    } catch (const std::runtime_error&) {
        // A failed access costs the client one E01 and leaves the session running.
        return std::string(kRefused);
    }
}

std::optional<std::string> GdbSession::Dispatch(const std::string& packet) {
    if (packet.empty()) {
        // Must come first: substr(1) throws on an empty packet, and front() needs a character. The
        // empty reply is the protocol's word for an unsupported packet.
        return "";
    }
    // The flash server sees each packet before the switch, so it can take over ones that are also
    // handled below; what it declines goes on as usual.
    if (m_pFlash != nullptr) {
        if (std::optional<std::string> answer = m_pFlash->Answer(packet)) {
            return answer;
        }
    }
    const std::string_view arguments = std::string_view(packet).substr(1);
    switch (packet.front()) {
        case '?':
            return StopReplyText(m_execution.LastStop(), m_device.BigEndian());
        case 'm':
        case 'M':
        case 'X':
            return AnswerMemoryPacket(m_device, packet, m_counters);
        case 'p':
        case 'P':
        case 'g':
        case 'G':
            return AnswerRegisterPacket(m_device, packet);
        case 'Z':
        case 'z':
            return AnswerBreakpoint(packet);
        case 'c':
        case 's':
            return Resume(packet.front(), arguments);
        case 'v':
            if (packet == "vCont?") {
                return "vCont;c;C;s;S";
            }
            return StartsWith(packet, kVCont) ? AnswerVCont(std::string_view(packet).substr(kVCont.size()))
                                              : "";
        case 'q':
            return AnswerQuery(packet);
        case 'Q':
            return packet == "QStartNoAckMode" ? kOk : "";
        case 'D':
            return Detach();
        case 'k':
            // A kill gets no reply, so the flash is saved here and the empty optional keeps Serve
            // from sending anything.
            m_keepFlash();
            m_end = SessionEnd::kKilled;
            return std::nullopt;
        default:
            return "";
    }
}

std::string GdbSession::AnswerQuery(std::string_view packet) {
    // Compared as a prefix because the client may append its own feature list after a colon.
    if (StartsWith(packet, "qSupported")) {
        return m_pFlash != nullptr ? m_pFlash->Supported(SupportedFeatures()) : SupportedFeatures();
    }
    if (StartsWith(packet, kFeaturesRead)) {
        return AnswerFeaturesRead(packet.substr(kFeaturesRead.size()));
    }
    if (StartsWith(packet, kMonitor)) {
        return AnswerMonitor(packet.substr(kMonitor.size()));
    }
    if (packet == "qHostInfo") {
        const bool mClass = m_device.Chip().core == sim::CoreType::kCortexM3;
        return remote::HostInfoText(mClass ? hostkit::CoreProfile::kMClass : hostkit::CoreProfile::kRClass,
                                    m_device.BigEndian());
    }
    // The chip was there before the client came: a client that quits detaches instead of killing it.
    return packet == "qAttached" ? "1" : "";
}

std::string GdbSession::AnswerMonitor(std::string_view hexCommand) {
    const MonitorAnswer answer = RunMonitorCommand(m_execution, hexCommand);
    // Console text goes out as a packet of its own while the command is still open; the value
    // returned below is the final reply that closes it.
    if (!answer.sOutput.empty()) {
        m_link.Send("O" + remote::HexText(reinterpret_cast<const uint8_t*>(answer.sOutput.data()),
                                          answer.sOutput.size()));
    }
    return answer.bOk ? kOk : kRefused;
}

std::string GdbSession::AnswerBreakpoint(std::string_view packet) {
    // "Z<type>,<address>,<kind>", conditions and commands after a ';'. Types 0 (software) and 1 (hardware)
    // are both the simulator's run exits; watchpoints are not served.
    if (packet.size() < 3 || (packet[1] != '0' && packet[1] != '1') || packet[2] != ',') {
        return "";
    }
    // In "Z0,8000,4;..." the ';' is at 9, so 6 characters remain: "8000,4". Without a ';' the
    // subtraction leaves a huge length, which substr cuts to the end. The kind is parsed but not
    // used.
    const std::optional<remote::HexPair> place = remote::ParseHexPair(packet.substr(3, packet.find(';') - 3));
    if (!place || place->ullFirst > UINT32_MAX) {
        return kMalformed;
    }
    const auto address = static_cast<uint32_t>(place->ullFirst);
    if (packet.front() == 'Z') {
        m_execution.SetBreakpoint(address);
    } else {
        m_execution.ClearBreakpoint(address);
    }
    return kOk;
}

std::string GdbSession::AnswerVCont(std::string_view actions) {
    // The first action is the one for the only thread; a signal to deliver (C, S) is not delivered.
    const std::string_view first = actions.substr(0, actions.find(';'));
    // "s:1;c" is cut to "s:1" and then to "s", so the thread number is dropped and later actions
    // are ignored.
    const std::string_view action = first.substr(0, first.find(':'));
    if (action.empty()) {
        return kMalformed;
    }
    const char kind = action.front() == 'C' ? 'c' : action.front() == 'S' ? 's' : action.front();
    // Capital forms may carry a signal number, so "C05" passes as a continue, while "c05" is
    // malformed: the lowercase forms must stand alone.
    if ((kind != 'c' && kind != 's') || (action.front() == kind && action.size() != 1)) {
        return kMalformed;
    }
    return Resume(kind, "");
}

std::string GdbSession::Resume(char action, std::string_view address) {
    if (!address.empty()) {
        const std::optional<uint64_t> start = remote::HexNumber(address);
        if (!start || *start > UINT32_MAX) {
            return kMalformed;
        }
        // Set before the run, so that Continue takes the new address as its start and steps over a
        // breakpoint there.
        m_device.Processor().SetProgramCounter(static_cast<uint32_t>(*start));
    }
    // The callback is asked between slices, so both the client's interrupt and a server stop end a
    // running target.
    const TargetStop stop = action == 's' ? m_execution.Step() : m_execution.Continue([this] {
        return m_link.InterruptArrived() || m_stopRequested();
    });
    return StopReplyText(stop, m_device.BigEndian());
}

// The session ends even when the save fails; the client then gets E01 as its last reply.
std::string GdbSession::Detach() {
    m_end = SessionEnd::kDetached;
    return m_keepFlash() ? kOk : kRefused;
}

}  // namespace tolsim
