// Test images with a known byte at every address: blocks of pattern bytes, as Intel HEX text, and whole files
// read back for comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A block of test image bytes at an address.
struct Block {
    uint32_t uiAddress;
    uint32_t uiLength;
};

// The image byte at `address`: never 0xFF, so that every programmed byte differs from erased flash.
uint8_t PatternByte(uint32_t address);
// An Intel HEX image of the blocks, filled with PatternByte (extended linear addresses, 16 bytes a record).
std::string IntelHex(const std::vector<Block>& blocks);
// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace test_support
