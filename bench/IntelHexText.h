// Intel HEX text of an image for the benchmarks that run tolflash on a file: 16 data bytes a record, an
// extended linear address record before each 64 KiB the data enters, the end-of-file record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct HexBlock {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;
};

inline std::string HexRecord(uint8_t type, uint16_t address, const uint8_t* data, size_t count) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(count), static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address), type};
    bytes.insert(bytes.end(), data, data + count);
    uint8_t sum = 0;
    for (const uint8_t byte : bytes) {
        sum = static_cast<uint8_t>(sum + byte);
    }
    bytes.push_back(static_cast<uint8_t>(0x100 - sum));
    std::string line = ":";
    for (const uint8_t byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        line += digits;
    }
    return line + "\n";
}

// `blocks` in address order, none crossing a 64 KiB boundary inside a record.
inline std::string IntelHexText(const std::vector<HexBlock>& blocks) {
    constexpr size_t kRecordBytes = 16;
    std::string text;
    uint32_t upper = ~0u;
    for (const HexBlock& block : blocks) {
        for (size_t offset = 0; offset < block.vBytes.size(); offset += kRecordBytes) {
            const auto address = static_cast<uint32_t>(block.uiAddress + offset);
            if (address >> 16 != upper) {
                upper = address >> 16;
                const uint8_t base[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
                text += HexRecord(4, 0, base, sizeof base);
            }
            const size_t count = std::min(kRecordBytes, block.vBytes.size() - offset);
            text += HexRecord(0, static_cast<uint16_t>(address), &block.vBytes[offset], count);
        }
    }
    return text + HexRecord(1, 0, nullptr, 0);
}

}  // namespace bench
