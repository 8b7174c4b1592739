/*
 * Maps the client's register numbers to core registers through one table and converts register
 * values between integers and wire hex. Reads and writes by number both look up the table, so
 * names, types and access cannot disagree. The two wire functions mirror each other and must keep
 * the same byte order rule.
 */
#include "CoreRegisters.h"

#include <array>
#include <vector>

#include "remote/Packet.h"

namespace tolsim {
namespace {

// A row's index is the client's number, so the order is part of the protocol: kPcNumber and
// kStatusNumber index this table too.
constexpr std::array<GdbRegister, kRegisterCount> kRegisters = {{
    {"r0", "uint32", hostkit::GeneralRegister(0)},
    {"r1", "uint32", hostkit::GeneralRegister(1)},
    {"r2", "uint32", hostkit::GeneralRegister(2)},
    {"r3", "uint32", hostkit::GeneralRegister(3)},
    {"r4", "uint32", hostkit::GeneralRegister(4)},
    {"r5", "uint32", hostkit::GeneralRegister(5)},
    {"r6", "uint32", hostkit::GeneralRegister(6)},
    {"r7", "uint32", hostkit::GeneralRegister(7)},
    {"r8", "uint32", hostkit::GeneralRegister(8)},
    {"r9", "uint32", hostkit::GeneralRegister(9)},
    {"r10", "uint32", hostkit::GeneralRegister(10)},
    {"r11", "uint32", hostkit::GeneralRegister(11)},
    {"r12", "uint32", hostkit::GeneralRegister(12)},
    {"sp", "data_ptr", hostkit::CoreRegister::kSp},
    {"lr", "uint32", hostkit::CoreRegister::kLr},
    {"pc", "code_ptr", hostkit::CoreRegister::kPc},
    {"cpsr", "uint32", hostkit::CoreRegister::kStatus},
}};

}  // namespace

// A number of 17 or more throws std::out_of_range, which is not a std::runtime_error.
const GdbRegister& GdbRegisterAt(size_t number) {
    return kRegisters.at(number);
}

uint32_t ReadCoreRegister(const sim::Cpu& cpu, size_t number) {
    return cpu.ReadRegister(GdbRegisterAt(number).reg);
}

void WriteCoreRegister(sim::Cpu& cpu, size_t number, uint32_t value) {
    cpu.WriteRegister(GdbRegisterAt(number).reg, value);
}

std::string WireWord(uint32_t value, bool bigEndian) {
    std::array<uint8_t, kRegisterBytes> bytes;
    for (size_t i = 0; i < kRegisterBytes; ++i) {
        // For 0x12345678 the first byte is 0x78 in little endian (shift 0) and 0x12 in big endian
        // (shift 24).
        bytes[i] = static_cast<uint8_t>(value >> (8 * (bigEndian ? kRegisterBytes - 1 - i : i)));
    }
    return remote::HexText(bytes.data(), bytes.size());
}

std::optional<uint32_t> ParseWireWord(std::string_view hex, bool bigEndian) {
    const std::optional<std::vector<uint8_t>> bytes = remote::HexBytes(hex);
    if (!bytes || bytes->size() != kRegisterBytes) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < kRegisterBytes; ++i) {
        // Widened before the shift, since a byte promoted to int could be shifted into the sign
        // bit.
        value |= uint32_t{(*bytes)[i]} << (8 * (bigEndian ? kRegisterBytes - 1 - i : i));
    }
    return value;
}

}  // namespace tolsim
