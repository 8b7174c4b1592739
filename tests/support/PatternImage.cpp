#include "PatternImage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace test_support {

uint8_t PatternByte(uint32_t address) {
    return static_cast<uint8_t>((address * 7 + address / 251 + 1) % 255);
}

std::string IntelHex(const std::vector<Block>& blocks) {
    std::string text;
    const auto record = [&](uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
        uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
        char head[16];
        std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
        text += head;
        for (const uint8_t byte : data) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", byte);
            text += digits;
            sum = static_cast<uint8_t>(sum + byte);
        }
        char check[4];
        std::snprintf(check, sizeof check, "%02X\n", static_cast<uint8_t>(-sum));
        text += check;
    };
    for (const Block& block : blocks) {
        for (uint32_t offset = 0; offset < block.uiLength; offset += 16) {
            const uint32_t address = block.uiAddress + offset;
            record(4, 0, {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)});
            std::vector<uint8_t> data;
            for (uint32_t i = offset; i < std::min(block.uiLength, offset + 16); ++i) {
                data.push_back(PatternByte(block.uiAddress + i));
            }
            record(0, static_cast<uint16_t>(address), data);
        }
    }
    record(1, 0, {});
    return text;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace test_support
