/*
 * Answers memory reads and writes by checking the packet's form first (E00), then its range, then
 * trying the access (E01 for both). The byte counters grow only after the device has done the
 * access, so refused ones are not counted.
 */
#include "MemoryPackets.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Replies.h"
#include "remote/HexPair.h"
#include "remote/Packet.h"

namespace tolsim {
namespace {

constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
// A read reply carries two hex digits per byte.
constexpr uint64_t kLargestRead = kPacketSize / 2;

bool InAddressSpace(const remote::HexPair& range) {
    // Subtracting avoids the overflow that adding start and length could cause. From fffffffc a
    // length of 4 just fits, 5 does not.
    return range.ullFirst < kAddressSpace && range.ullSecond <= kAddressSpace - range.ullFirst;
}

std::string Read(sim::SimulatedDevice& device, std::string_view arguments, ServerCounters& counters) {
    const std::optional<remote::HexPair> range = remote::ParseHexPair(arguments);
    if (!range) {
        return kMalformed;
    }
    if (!InAddressSpace(*range)) {
        return kRefused;
    }
    // The whole requested range has to be valid, but at most 8192 bytes are read, as their 16384
    // hex digits fill a reply. A longer request gets a shorter answer, and the client asks again
    // for the rest.
    std::vector<uint8_t> bytes(std::min(range->ullSecond, kLargestRead));
    try {
        device.ReadMemory(static_cast<uint32_t>(range->ullFirst), bytes.data(), bytes.size());
    } catch (const std::runtime_error&) {
        return kRefused;
    }
    counters.ullBytesRead += bytes.size();
    return remote::HexText(bytes.data(), bytes.size());
}

std::string Write(sim::SimulatedDevice& device, std::string_view arguments, bool binary,
                  ServerCounters& counters) {
    const size_t colon = arguments.find(':');
    const std::optional<remote::HexPair> range =
        colon == std::string_view::npos ? std::nullopt : remote::ParseHexPair(arguments.substr(0, colon));
    if (!range) {
        return kMalformed;
    }
    const std::string_view data = arguments.substr(colon + 1);
    const std::optional<std::vector<uint8_t>> bytes =
        binary ? remote::UnescapeBinary(data) : remote::HexBytes(data);
    // The announced length must match the decoded data, so that a cut-off packet writes nothing.
    if (!bytes || bytes->size() != range->ullSecond) {
        return kMalformed;
    }
    if (!InAddressSpace(*range)) {
        return kRefused;
    }
    if (bytes->empty()) {
        return kOk;  // the client's probe of whether X is understood
    }
    try {
        device.WriteMemory(static_cast<uint32_t>(range->ullFirst), bytes->data(), bytes->size());
    } catch (const std::runtime_error&) {
        return kRefused;
    }
    counters.ullBytesWritten += bytes->size();
    return kOk;
}

}  // namespace

std::string AnswerMemoryPacket(sim::SimulatedDevice& device, std::string_view packet,
                               ServerCounters& counters) {
    const std::string_view arguments = packet.substr(1);
    return packet.front() == 'm' ? Read(device, arguments, counters)
                                 : Write(device, arguments, packet.front() == 'X', counters);
}

}  // namespace tolsim
