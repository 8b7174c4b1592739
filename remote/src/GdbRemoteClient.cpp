#include "remote/GdbRemoteClient.h"

#include <algorithm>
#include <cstring>

#include "common/TextFormat.h"
#include "hostkit/TargetPort.h"
#include "remote/MemoryMapXml.h"
#include "remote/Packet.h"

namespace remote {
namespace {

// The longest request head before memory data: "M" or "X", eight digits of address, ",", eight of count, ":".
constexpr size_t kMemoryHeader = 19;
// '$', '#' and the two checksum digits around every payload.
constexpr size_t kFraming = 4;
// A document (target description, memory map) larger than this is taken for a server gone astray.
constexpr size_t kLargestDocument = size_t{1} << 20;
constexpr size_t kShownReply = 40;
// An "E.text" reply is the server's explanation for the user: shown whole, up to this bound.
constexpr size_t kShownExplanation = 400;

// A reply as an error text shows it: printable characters, at most `bound` of them.
std::string ShownReply(const std::string& reply, size_t bound = kShownReply) {
    std::string shown;
    for (const char c : reply.substr(0, bound)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte >= 0x20 && byte < 0x7F && c != '"' ? std::string(1, c) : FormatText("\\x%02X", byte);
    }
    return reply.size() > bound ? shown + "..." : shown;
}

[[noreturn]] void Unexpected(const std::string& what, const std::string& reply) {
    throw hostkit::PortError(FormatText("%s: unexpected answer \"%s\" from the GDB server", what.c_str(),
                                        ShownReply(reply).c_str()));
}

[[noreturn]] void Unsupported(const std::string& what) {
    throw hostkit::PortError(what + ": the GDB server does not support it");
}

// "E NN", or "E.text" as newer servers explain themselves.
bool IsErrorReply(const std::string& reply) {
    // Hex data has an even number of digits, so a reply of three characters such as "E01" cannot
    // be mistaken for data.
    return (reply.size() == 3 && reply[0] == 'E' && HexNumber(std::string_view(reply).substr(1))) ||
           reply.compare(0, 2, "E.") == 0;
}

// A stop reply of the T or S kind: no request the client asks with Ask is answered so (a hex reply has no T
// or S, the others start with other letters).
bool IsStrayStop(const std::string& reply) {
    const std::optional<StopReply> stop = ParseStopReply(reply);
    return stop && stop->kind == StopReply::Kind::kSignal;
}

void CheckRange(const char* verb, uint32_t address, size_t count) {
    // The sum is taken in 64 bits. Four bytes at 0xFFFFFFFC end exactly at the limit and pass;
    // five do not.
    if (uint64_t{address} + count > (uint64_t{1} << 32)) {
        throw hostkit::PortError(
            FormatText("%s %zu bytes at 0x%08X: beyond the 32-bit address space", verb, count, address));
    }
}

std::string MemoryWhat(const char* verb, uint32_t address, size_t count) {
    return FormatText("%s %zu bytes at 0x%08X", verb, count, address);
}

std::string BreakpointWhat(char letter, BreakpointType type, uint32_t address) {
    return FormatText("%s a %s breakpoint at 0x%08X", letter == 'Z' ? "setting" : "removing",
                      type == BreakpointType::kSoftware ? "software" : "hardware", address);
}

// The pieces are views into `text`, which must outlive them. An empty text gives no pieces and a
// separator at the end adds none ("a;b;" gives two), but any text that is not empty gives at least
// one.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return pieces;
}

}  // namespace

GdbRemoteClient::GdbRemoteClient(std::unique_ptr<ByteStream> stream, std::chrono::milliseconds replyTimeout)
    : m_channel(std::move(stream), replyTimeout) {}

const ServerFeatures& GdbRemoteClient::QuerySupported() {
    const std::string what = "asking what the GDB server supports (qSupported)";
    ReadFeatures(Ask("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+", what), what);
    return m_features;
}

void GdbRemoteClient::ReadFeatures(const std::string& reply, const std::string& what) {
    for (const std::string_view feature : Split(reply, ';')) {
        if (feature.compare(0, 11, "PacketSize=") == 0) {
            const std::optional<uint64_t> size = HexNumber(feature.substr(11));
            if (!size || *size < kSmallestPacketSize) {
                Unexpected(what, reply);
            }
            m_features.uiPacketSize = static_cast<size_t>(std::min<uint64_t>(*size, kLargestPacketSize));
        }
        m_features.bNoAckMode |= feature == "QStartNoAckMode+";
        m_features.bTargetDescription |= feature == "qXfer:features:read+";
        m_features.bMemoryMap |= feature == kMemoryMapFeature;
        m_features.bMultiprocess |= feature == "multiprocess+";
        m_features.bVContSupported |= feature == "vContSupported+";
        m_features.bHardwareBreakpoints |= feature == "hwbreak+";
    }
}

void GdbRemoteClient::StartNoAckMode() {
    const std::string what = "switching acknowledgments off (QStartNoAckMode)";
    ExpectOk(Ask("QStartNoAckMode", what), what);
    // Only after the server's OK: if it refuses, ExpectOk throws and the channel goes on
    // acknowledging as before.
    m_channel.StopAcknowledging();
}

std::string GdbRemoteClient::ReadFeatureDocument(const std::string& name) {
    return ReadTransfer("features", name, "reading the target description \"" + name + "\"");
}

std::string GdbRemoteClient::ReadMemoryMap() {
    return ReadTransfer("memory-map", "", "reading the memory map");
}

std::optional<HostInfo> GdbRemoteClient::QueryHostInfo() {
    const std::string reply = Ask("qHostInfo", "asking the GDB server what its target is (qHostInfo)");
    return reply.empty() ? std::nullopt : std::optional(ParseHostInfo(reply));
}

void GdbRemoteClient::ReadMemory(uint32_t address, uint8_t* bytes, size_t count) {
    CheckRange("reading", address, count);
    // Memory comes back as two hex digits a byte, so a packet size of 1024 leaves room for (1024 -
    // 4) / 2 = 510 bytes a request.
    const size_t piece = (m_features.uiPacketSize - kFraming) / 2;
    for (size_t done = 0; done < count; done += piece) {
        ReadMemoryPiece(static_cast<uint32_t>(address + done), bytes + done, std::min(piece, count - done));
    }
}

// Tries the binary `X` packet first, since it carries most bytes in one character instead of two.
// When the server does not know it, `done` has not moved, so the same bytes go out again in hex;
// the switch holds for later calls too.
void GdbRemoteClient::WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) {
    CheckRange("writing", address, count);
    size_t done = 0;
    while (done < count) {
        const auto at = static_cast<uint32_t>(address + done);
        if (m_bBinaryWrites) {
            const std::optional<size_t> written = WriteBinaryPiece(at, bytes + done, count - done);
            m_bBinaryWrites = written.has_value();
            done += written.value_or(0);
            continue;
        }
        const size_t piece = std::min(LargestMemoryWrite(), count - done);
        WriteHexPiece(at, bytes + done, piece);
        done += piece;
    }
}

size_t GdbRemoteClient::LargestMemoryWrite() const {
    // For a packet size of 1024 this is (1024 - 4 - 19) / 2 = 500 bytes.
    return (m_features.uiPacketSize - kFraming - kMemoryHeader) / 2;
}

std::optional<std::vector<uint8_t>> GdbRemoteClient::ReadRegister(const RegisterInfo& reg) {
    const std::string what = "reading register " + reg.sName;
    const std::string reply = Ask(FormatText("p%x", reg.uiNumber), what);
    if (reply.empty()) {
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> value = HexBytes(reply);
    if (!value || value->size() != reg.Bytes()) {
        Unexpected(what, reply);
    }
    return value;
}

// False means that the server has no `P` packet and nothing was written; the caller can then use
// WriteAllRegisters. A refusal by a server that knows the packet throws.
bool GdbRemoteClient::WriteRegister(const RegisterInfo& reg, const std::vector<uint8_t>& value) {
    const std::string what = "writing register " + reg.sName;
    const std::string reply =
        Ask(FormatText("P%x=", reg.uiNumber) + HexText(value.data(), value.size()), what);
    if (reply.empty()) {
        return false;
    }
    ExpectOk(reply, what);
    return true;
}

std::vector<uint8_t> GdbRemoteClient::ReadAllRegisters() {
    const std::string what = "reading the registers (g)";
    const std::string reply = Ask("g", what);
    std::optional<std::vector<uint8_t>> values = HexBytes(reply);
    // The empty reply of a server without `g` needs its own test, so that it is not taken for a
    // set of no registers.
    if (reply.empty() || !values) {
        Unexpected(what, reply);
    }
    return std::move(*values);
}

void GdbRemoteClient::WriteAllRegisters(const std::vector<uint8_t>& values) {
    const std::string what = "writing the registers (G)";
    ExpectOk(Ask("G" + HexText(values.data(), values.size()), what), what);
}

void GdbRemoteClient::InsertBreakpoint(BreakpointType type, uint32_t address, unsigned kind) {
    if (!ChangeBreakpoint('Z', type, address, kind)) {
        Unsupported(BreakpointWhat('Z', type, address));
    }
}

bool GdbRemoteClient::TryInsertBreakpoint(BreakpointType type, uint32_t address, unsigned kind) {
    return ChangeBreakpoint('Z', type, address, kind);
}

void GdbRemoteClient::RemoveBreakpoint(BreakpointType type, uint32_t address, unsigned kind) {
    if (!ChangeBreakpoint('z', type, address, kind)) {
        Unsupported(BreakpointWhat('z', type, address));
    }
}

// A reply such as "vCont;c;C;s;S" lists the actions after the packet's name. False covers both a
// server without vCont and one that does not offer plain "c".
bool GdbRemoteClient::QueryVContContinue() {
    const std::string what = "asking which resume actions the GDB server offers (vCont?)";
    const std::string reply = Ask("vCont?", what);
    if (reply.empty()) {
        return false;
    }
    const std::vector<std::string_view> actions = Split(reply, ';');
    // front() is valid because the reply is not empty here.
    if (actions.front() != "vCont") {
        Unexpected(what, reply);
    }
    return std::find(actions.begin(), actions.end(), "c") != actions.end();
}

void GdbRemoteClient::Continue() {
    m_channel.Send("c");
}

void GdbRemoteClient::ContinueAll() {
    m_channel.Send("vCont;c");
}

std::optional<StopReply> GdbRemoteClient::WaitForStop(std::chrono::milliseconds timeout) {
    const std::string what = "resuming the target";
    Deadline deadline(timeout);
    for (;;) {
        const std::optional<std::string> packet = m_channel.Receive(deadline);
        if (!packet) {
            return std::nullopt;
        }
        const std::string reply = Answer(*packet, what);
        if (TakeOutput(reply, what)) {
            continue;
        }
        const std::optional<StopReply> stop = ParseStopReply(reply);
        if (!stop) {
            Unexpected(what, reply);
        }
        if (stop->kind != StopReply::Kind::kSignal) {
            throw hostkit::PortError(
                FormatText(stop->kind == StopReply::Kind::kExited
                               ? "the GDB server at %s reports that the target exited with "
                                 "status %u"
                               : "the GDB server at %s reports that the target was "
                                 "terminated by signal %u",
                           Peer().c_str(), stop->uiCode));
        }
        return stop;
    }
}

void GdbRemoteClient::Interrupt() {
    m_channel.SendInterrupt();
}

std::optional<std::string> GdbRemoteClient::RunMonitorCommand(const std::string& command) {
    const std::string what = "running the monitor command \"" + command + "\"";
    m_channel.Send("qRcmd," + HexText(reinterpret_cast<const uint8_t*>(command.data()), command.size()));
    // The reply time covers the whole answer, however much output comes ahead of it.
    Deadline deadline(m_channel.ReplyTimeout());
    for (;;) {
        const std::string reply = Answer(m_channel.ReceiveBefore(deadline), what);
        if (reply == "OK") {
            return std::nullopt;
        }
        if (reply.empty()) {
            Unsupported(what);
        }
        if (TakeOutput(reply, what)) {
            continue;
        }
        // The output as the reply itself, in hex.
        const std::optional<std::vector<uint8_t>> output = HexBytes(reply);
        if (!output) {
            Unexpected(what, reply);
        }
        m_console.Append(*output);
        return std::string(output->begin(), output->end());
    }
}

StopReply GdbRemoteClient::Attach(unsigned process) {
    const std::string request = FormatText("vAttach;%x", process);
    const std::string what = "attaching to the target (" + request + ")";
    m_channel.Send(request);
    // The reply is a stop reply: it cannot be asked for as other replies are, which pass stop packets over.
    const std::string reply = Answer(m_channel.Receive(), what);
    if (reply.empty()) {
        Unsupported(what);
    }
    const std::optional<StopReply> stop = ParseStopReply(reply);
    if (!stop || stop->kind != StopReply::Kind::kSignal) {
        Unexpected(what, reply);
    }
    return *stop;
}

void GdbRemoteClient::Detach() {
    const std::string what = "detaching from the target";
    // With the multiprocess extension agreed on, the packet has to name a process; 1 is the one
    // used.
    ExpectOk(Ask(m_features.bMultiprocess ? "D;1" : "D", what), what);
}

void GdbRemoteClient::SendPacket(std::string_view payload) {
    m_channel.Send(payload);
}

// The packet comes back as the channel delivers it: run-length coding is not expanded and an error
// reply does not throw, unlike with Ask.
std::optional<std::string> GdbRemoteClient::ReceivePacket(std::chrono::milliseconds timeout) {
    return m_channel.Receive(timeout);
}

// For a caller that already holds the reply, for instance after an exchange through SendPacket and
// ReceivePacket. It goes through the same steps as a reply to QuerySupported, without asking
// again.
void GdbRemoteClient::TakeSupported(const std::string& reply) {
    const std::string what = "reading what the GDB server supports (its qSupported reply)";
    ReadFeatures(Answer(reply, what), what);
}

std::string GdbRemoteClient::TakeConsoleOutput() {
    return m_console.Take();
}

TrafficCounts GdbRemoteClient::Counts() const {
    return {m_channel.PacketsSent(), m_channel.PacketsReceived(), m_ullBytesRead, m_ullBytesWritten};
}

// A stop packet where none is awaited (QEMU sends one when a client connects to a core that ran on after the
// last client left) is no reply: it is passed over, within the reply time.
std::string GdbRemoteClient::Ask(std::string_view request, const std::string& what) {
    m_channel.Send(request);
    Deadline deadline(m_channel.ReplyTimeout());
    for (;;) {
        std::string reply = Answer(m_channel.ReceiveBefore(deadline), what);
        if (!IsStrayStop(reply)) {
            return reply;
        }
    }
}

std::string GdbRemoteClient::Answer(const std::string& packet, const std::string& what) {
    std::optional<std::string> reply = ExpandRunLength(packet);
    if (!reply) {
        Unexpected(what, packet);
    }
    if (IsErrorReply(*reply)) {
        throw hostkit::PortError(
            what + ": the GDB server answered " +
            ShownReply(*reply, reply->compare(0, 2, "E.") == 0 ? kShownExplanation : kShownReply));
    }
    return std::move(*reply);
}

bool GdbRemoteClient::TakeOutput(const std::string& reply, const std::string& what) {
    if (reply.empty() || reply[0] != 'O' || reply == "OK") {
        return false;
    }
    const std::optional<std::vector<uint8_t>> text = HexBytes(std::string_view(reply).substr(1));
    if (!text) {
        Unexpected(what, reply);
    }
    m_console.Append(*text);
    return true;
}

void GdbRemoteClient::ExpectOk(const std::string& reply, const std::string& what) {
    // An empty reply is the protocol's way of saying that a packet is unknown, hence the separate
    // message.
    if (reply.empty()) {
        Unsupported(what);
    }
    if (reply != "OK") {
        Unexpected(what, reply);
    }
}

// Fetches a document piece by piece, using the bytes decoded so far as the next offset. With a
// packet size of 1024 the chunk is 1019 (3fb in hex), so the first request ends in ":0,3fb". A
// server may send less than asked for, and the next request goes on from there.
std::string GdbRemoteClient::ReadTransfer(const std::string& object, const std::string& annex,
                                          const std::string& what) {
    const size_t chunk = m_features.uiPacketSize - kFraming - 1;  // the reply's 'm' or 'l' comes first
    std::string document;
    for (;;) {
        const std::string reply =
            Ask(FormatText("qXfer:%s:read:%s:%zx,%zx", object.c_str(), annex.c_str(), document.size(), chunk),
                what);
        if (reply.empty()) {
            Unsupported(what);
        }
        const std::optional<std::vector<uint8_t>> data = UnescapeBinary(std::string_view(reply).substr(1));
        // An 'm' promises more data; one without data would leave the offset where it is, and the
        // same request would repeat forever.
        if ((reply[0] != 'm' && reply[0] != 'l') || !data || (reply[0] == 'm' && data->empty())) {
            Unexpected(what, reply);
        }
        document.append(data->begin(), data->end());
        // 'l' marks the last piece, which may be empty.
        if (reply[0] == 'l') {
            return document;
        }
        if (document.size() > kLargestDocument) {
            throw hostkit::PortError(
                FormatText("%s: the GDB server sent more than %zu bytes", what.c_str(), kLargestDocument));
        }
    }
}

void GdbRemoteClient::ReadMemoryPiece(uint32_t address, uint8_t* bytes, size_t count) {
    const std::string what = MemoryWhat("reading", address, count);
    const std::string reply = Ask(FormatText("m%x,%zx", address, count), what);
    const std::optional<std::vector<uint8_t>> data = HexBytes(reply);
    // A reply shorter than asked for is refused as well, so the copy below fills exactly `count`
    // bytes.
    if (!data || data->size() != count) {
        Unexpected(what, reply);
    }
    std::memcpy(bytes, data->data(), count);
    m_ullBytesRead += count;
}

// Sends as many bytes as fit in one packet and returns their number, or nullopt when the server
// does not know `X`. The limit applies to the escaped text: with a capacity of 1001, 1001 plain
// bytes fit, but only 500 that each need an escape.
std::optional<size_t> GdbRemoteClient::WriteBinaryPiece(uint32_t address, const uint8_t* bytes,
                                                        size_t count) {
    const size_t capacity = m_features.uiPacketSize - kFraming - kMemoryHeader;
    std::string data;
    size_t taken = 0;
    for (; taken < count; ++taken) {
        // Escaping one byte at a time keeps an escape and its byte together in one packet.
        const std::string escaped = EscapeBinary(bytes + taken, 1);
        if (data.size() + escaped.size() > capacity) {
            break;
        }
        data += escaped;
    }
    const std::string what = MemoryWhat("writing", address, taken);
    // The count in the header is that of the bytes before escaping.
    const std::string reply = Ask(FormatText("X%x,%zx:", address, taken) + data, what);
    if (reply.empty()) {
        return std::nullopt;
    }
    ExpectOk(reply, what);
    // Counted only after the server's OK, so a refused piece does not show in the totals.
    m_ullBytesWritten += taken;
    return taken;
}

void GdbRemoteClient::WriteHexPiece(uint32_t address, const uint8_t* bytes, size_t count) {
    const std::string what = MemoryWhat("writing", address, count);
    ExpectOk(Ask(FormatText("M%x,%zx:", address, count) + HexText(bytes, count), what), what);
    m_ullBytesWritten += count;
}

bool GdbRemoteClient::ChangeBreakpoint(char letter, BreakpointType type, uint32_t address, unsigned kind) {
    const std::string what = BreakpointWhat(letter, type, address);
    const std::string request =
        FormatText("%c%c,%x,%x", letter, type == BreakpointType::kSoftware ? '0' : '1', address, kind);
    const std::string reply = Ask(request, what);
    if (reply.empty()) {
        return false;
    }
    ExpectOk(reply, what);
    return true;
}

}  // namespace remote
