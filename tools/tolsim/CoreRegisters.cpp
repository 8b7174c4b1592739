#include "CoreRegisters.h"

#include <unicorn/unicorn.h>

#include <array>
#include <vector>

#include "remote/Packet.h"

namespace tolsim {
namespace {

constexpr std::array<CoreRegister, kRegisterCount> kRegisters = {{
    {"r0", "uint32"},
    {"r1", "uint32"},
    {"r2", "uint32"},
    {"r3", "uint32"},
    {"r4", "uint32"},
    {"r5", "uint32"},
    {"r6", "uint32"},
    {"r7", "uint32"},
    {"r8", "uint32"},
    {"r9", "uint32"},
    {"r10", "uint32"},
    {"r11", "uint32"},
    {"r12", "uint32"},
    {"sp", "data_ptr"},
    {"lr", "uint32"},
    {"pc", "code_ptr"},
    {"cpsr", "uint32"},
}};

int UnicornId(size_t number) {
    if (number == kStatusNumber) {
        return UC_ARM_REG_CPSR;
    }
    return number < 13    ? UC_ARM_REG_R0 + static_cast<int>(number)
           : number == 13 ? UC_ARM_REG_SP
                          : UC_ARM_REG_LR;
}

}  // namespace

const CoreRegister& CoreRegisterAt(size_t number) {
    return kRegisters.at(number);
}

uint32_t ReadCoreRegister(const sim::Cpu& cpu, size_t number) {
    return number == kPcNumber ? cpu.ProgramCounter() : cpu.ReadRegister(UnicornId(number));
}

void WriteCoreRegister(sim::Cpu& cpu, size_t number, uint32_t value) {
    if (number == kPcNumber) {
        cpu.SetProgramCounter(value);
    } else {
        cpu.WriteRegister(UnicornId(number), value);
    }
}

std::string WireWord(uint32_t value, bool bigEndian) {
    std::array<uint8_t, kRegisterBytes> bytes;
    for (size_t i = 0; i < kRegisterBytes; ++i) {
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
        value |= uint32_t{(*bytes)[i]} << (8 * (bigEndian ? kRegisterBytes - 1 - i : i));
    }
    return value;
}

}  // namespace tolsim
