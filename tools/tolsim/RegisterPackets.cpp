/*
 * Serves the register packets through the core register table, with values as hex words in the
 * target's byte order. Numbers are hex as well, so "p10" asks for register 16. Writes are parsed
 * in full before the CPU is touched.
 */
#include "RegisterPackets.h"

#include <optional>

#include "CoreRegisters.h"
#include "Replies.h"
#include "remote/Packet.h"

namespace tolsim {
namespace {

constexpr size_t kWireWordDigits = 2 * kRegisterBytes;

std::optional<size_t> RegisterNumber(std::string_view hex) {
    const std::optional<uint64_t> number = remote::HexNumber(hex);
    // The bound keeps a client's number from reaching past the register table; callers answer E01
    // for it.
    if (!number || *number >= kRegisterCount) {
        return std::nullopt;
    }
    return static_cast<size_t>(*number);
}

std::string ReadOne(sim::SimulatedDevice& device, std::string_view arguments) {
    const std::optional<size_t> number = RegisterNumber(arguments);
    if (!number) {
        return kRefused;
    }
    return WireWord(ReadCoreRegister(device.Processor(), *number), device.BigEndian());
}

std::string WriteOne(sim::SimulatedDevice& device, std::string_view arguments) {
    const size_t equals = arguments.find('=');
    if (equals == std::string_view::npos) {
        return kMalformed;
    }
    // The value is checked before the number, so a packet with both wrong is reported as
    // malformed, E00, rather than refused.
    const std::optional<uint32_t> value = ParseWireWord(arguments.substr(equals + 1), device.BigEndian());
    if (!value) {
        return kMalformed;
    }
    const std::optional<size_t> number = RegisterNumber(arguments.substr(0, equals));
    if (!number) {
        return kRefused;
    }
    WriteCoreRegister(device.Processor(), *number, *value);
    return kOk;
}

std::string ReadAll(sim::SimulatedDevice& device) {
    std::string reply;
    for (size_t number = 0; number < kRegisterCount; ++number) {
        reply += WireWord(ReadCoreRegister(device.Processor(), number), device.BigEndian());
    }
    return reply;
}

// Takes the exact length of a full register set, so that each fixed-width substr below stays
// within the text.
std::string WriteAll(sim::SimulatedDevice& device, std::string_view arguments) {
    if (arguments.size() != kRegisterCount * kWireWordDigits) {
        return kMalformed;
    }
    // Collected first and written afterwards: a bad word in the middle returns E00 with no
    // register changed.
    uint32_t values[kRegisterCount];
    for (size_t number = 0; number < kRegisterCount; ++number) {
        const std::optional<uint32_t> value =
            ParseWireWord(arguments.substr(number * kWireWordDigits, kWireWordDigits), device.BigEndian());
        if (!value) {
            return kMalformed;
        }
        values[number] = *value;
    }
    // CPSR first, as its mode selects the bank that SP and LR are written to; the PC (15) last.
    WriteCoreRegister(device.Processor(), kStatusNumber, values[kStatusNumber]);
    // Stops before the status register, which is already written; writing in ascending order is
    // what puts the PC at the end.
    for (size_t number = 0; number < kStatusNumber; ++number) {
        WriteCoreRegister(device.Processor(), number, values[number]);
    }
    return kOk;
}

}  // namespace

std::string AnswerRegisterPacket(sim::SimulatedDevice& device, std::string_view packet) {
    const std::string_view arguments = packet.substr(1);
    switch (packet.front()) {
        case 'p':
            return ReadOne(device, arguments);
        case 'P':
            return WriteOne(device, arguments);
        case 'g':
            return ReadAll(device);
        default:
            return WriteAll(device, arguments);
    }
}

}  // namespace tolsim
