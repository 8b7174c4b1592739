// remote::PacketReader, the decoder that both the client and tolsim read the other end with, fed the input in
// pieces (InputPieces.h): the events do not depend on where reads end, account for no more bytes than came,
// and a packet with a valid checksum framed again decodes to the same payload. Each payload is decoded as the
// client decodes replies: run-length expansion grows it boundedly and leaves no run behind, and its bytes
// taken as binary data survive escaping, framing, expansion and unescaping unchanged.
#include <string>
#include <tuple>
#include <vector>

#include "FuzzCheck.h"
#include "InputPieces.h"
#include "remote/Packet.h"

namespace {

// A run "x*c" stands for at most 1 + ('\xff' - 29) characters: two payload bytes give at most 226.
constexpr size_t kLongestRunPerPair = 226;

using Event = std::tuple<remote::StreamEvent::Kind, std::string, bool>;

// The bytes an event took from the stream, at the least.
size_t BytesTaken(const remote::StreamEvent& event) {
    return event.kind == remote::StreamEvent::Kind::kPacket ? event.sPayload.size() + 4 : 1;
}

std::vector<Event> Decode(const std::vector<std::string>& pieces) {
    remote::PacketReader reader;
    std::vector<Event> events;
    size_t fed = 0;
    size_t taken = 0;
    for (const std::string& piece : pieces) {
        reader.Feed(piece.data(), piece.size());
        fed += piece.size();
        while (const std::optional<remote::StreamEvent> event = reader.Next()) {
            taken += BytesTaken(*event);
            events.emplace_back(event->kind, event->sPayload, event->bChecksumValid);
        }
        FUZZ_CHECK(taken + reader.Pending() <= fed, "events took more bytes than came");
    }
    return events;
}

void CheckReframed(const std::string& payload) {
    FUZZ_CHECK(payload.find('#') == std::string::npos, "a payload with '#'");
    remote::PacketReader reader;
    const std::string frame = remote::FramePacket(payload);
    reader.Feed(frame.data(), frame.size());
    const std::optional<remote::StreamEvent> again = reader.Next();
    FUZZ_CHECK(again && again->kind == remote::StreamEvent::Kind::kPacket, "a framed packet is no packet");
    FUZZ_CHECK(again->sPayload == payload && again->bChecksumValid, "framed again, the payload changed");
    FUZZ_CHECK(reader.Pending() == 0 && !reader.Next(), "framing left bytes behind");
}

void CheckExpansion(const std::string& payload) {
    const std::optional<std::string> expanded = remote::ExpandRunLength(payload);
    if (payload.find('*') == std::string::npos) {
        FUZZ_CHECK(expanded == payload, "a payload without runs changed in expansion");
    }
    if (expanded) {
        FUZZ_CHECK(expanded->size() <= 1 + payload.size() / 2 * kLongestRunPerPair, "an unbounded expansion");
        FUZZ_CHECK(expanded->find('*') == std::string::npos, "a run left after expansion");
    }
    const std::optional<std::vector<uint8_t>> unescaped = remote::UnescapeBinary(payload);
    FUZZ_CHECK(!unescaped || unescaped->size() <= payload.size(), "unescaping grew the data");
}

// The payload's bytes as binary data, carried as the X packet and qXfer replies carry them.
void CheckBinaryRoundTrip(const std::string& payload) {
    const std::vector<uint8_t> bytes(payload.begin(), payload.end());
    const std::string escaped = remote::EscapeBinary(bytes.data(), bytes.size());
    CheckReframed(escaped);
    FUZZ_CHECK(remote::ExpandRunLength(escaped) == escaped, "escaped data read as a run");
    FUZZ_CHECK(remote::UnescapeBinary(escaped) == bytes, "escaped data came back changed");
    FUZZ_CHECK(remote::HexBytes(remote::HexText(bytes.data(), bytes.size())) == bytes,
               "hex came back changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces = fuzz::InputPieces(data, size);
    std::string whole;
    for (const std::string& piece : pieces) {
        whole += piece;
    }
    const std::vector<Event> events = Decode(pieces);
    FUZZ_CHECK(Decode({whole}) == events, "the events depend on where reads ended");
    for (const auto& [kind, payload, valid] : events) {
        if (kind != remote::StreamEvent::Kind::kPacket) {
            continue;
        }
        CheckExpansion(payload);
        CheckBinaryRoundTrip(payload);
        if (valid) {
            CheckReframed(payload);
        }
    }
    return 0;
}
