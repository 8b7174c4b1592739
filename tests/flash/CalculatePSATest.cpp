/*
 * Checks the device's 32-bit signature over a block of bytes in two ways: against fixed values
 * that can be followed by hand, and against a slow reference that steps the register once per
 * word. Both sides start from zero and depend on the byte order, which the Signature helper stores
 * in the device before the call because the calculation takes it from there. The trace test calls
 * the device directly and needs its logger to exist before that call.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CapturingLogger.h"
#include "DeviceFixture.h"

using test_support::DeviceFixture;

namespace {

class CalculatePSATest : public DeviceFixture {
  protected:
    uint32_t Signature(const std::vector<unsigned char>& bytes, bool bigEndian) {
        device->m_bBigEndian = bigEndian;
        return device->CalculatePSA(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
};

// The register stepped bit by bit as the target describes it: remember bit 31, shift, fold in, feed back.
uint32_t ReferenceSignature(const std::vector<unsigned char>& bytes, bool bigEndian) {
    uint32_t signature = 0;
    // The condition i + 4 <= size drops an unfinished last word, so 5 bytes count as one word and
    // 3 bytes as none, which leaves the signature at 0.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4; ++b) {
            const size_t shift = bigEndian ? 8 * (3 - b) : 8 * b;
            word |= static_cast<uint32_t>(bytes[i + b]) << shift;
        }
        // Bit 31 has to be read before the shift pushes it out. For eight 0xFF bytes the second
        // step gives 0xFFFFFFFE ^ 0xFFFFFFFF = 1, and the remembered bit turns that into
        // 0x00400006.
        const bool top = (signature & 0x80000000u) != 0;
        signature = (signature << 1) ^ word;
        if (top) {
            signature ^= 0x00400007u;
        }
    }
    return signature;
}

TEST_F(CalculatePSATest, MatchesTheWorkedValuesForBothByteOrders) {
    const std::vector<unsigned char> abc = {'a', 'b', 'c'};
    // Little-endian, the words are 0x64636261 and 0x68676665. The first shifted left is
    // 0xC8C6C4C2, and the XOR with the second gives 0xA0A1A2A7; bit 31 was clear, so nothing is
    // fed back.
    const std::vector<unsigned char> abcdefgh = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    const std::vector<unsigned char> ones(8, 0xFF);
    struct Case {
        const char* name;
        const std::vector<unsigned char>& bytes;
        bool bigEndian;
        uint32_t expected;
    };
    const Case cases[] = {
        {"abc little", abc, false, 0x00000000},           {"abc big", abc, true, 0x00000000},
        {"abcdefgh little", abcdefgh, false, 0xA0A1A2A7}, {"abcdefgh big", abcdefgh, true, 0xA7A2A1A0},
        {"FF x8 little", ones, false, 0x00400006},        {"FF x8 big", ones, true, 0x00400006},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Signature(c.bytes, c.bigEndian), c.expected) << c.name;
    }
}

TEST_F(CalculatePSATest, TrailingBytesAndShortOrNegativeLengthsCountNoWord) {
    const std::vector<unsigned char> bytes = {'a', 'b', 'c', 'd', 'e', 'f'};
    device->m_bBigEndian = false;
    EXPECT_EQ(device->CalculatePSA(bytes.data(), 6), 0x64636261u);
    EXPECT_EQ(device->CalculatePSA(bytes.data(), 4), 0x64636261u);
    EXPECT_EQ(device->CalculatePSA(bytes.data(), 3), 0u);
    EXPECT_EQ(device->CalculatePSA(bytes.data(), 0), 0u);
    EXPECT_EQ(device->CalculatePSA(bytes.data(), -8), 0u);
}

TEST_F(CalculatePSATest, EqualsTheBitwiseRegisterAtAnyLengthAndAlignment) {
    std::mt19937 random(57);
    // 4101 bytes are enough for the largest start plus the longest length, 3 + 4096 = 4099.
    std::vector<unsigned char> buffer(4101);
    for (unsigned char& byte : buffer) {
        byte = static_cast<unsigned char>(random());
    }
    for (const size_t start : {0, 1, 2, 3}) {
        for (const size_t length : {4, 5, 31, 60, 64, 100, 771, 4096}) {
            const std::vector<unsigned char> bytes(buffer.begin() + start, buffer.begin() + start + length);
            for (const bool bigEndian : {false, true}) {
                device->m_bBigEndian = bigEndian;
                EXPECT_EQ(device->CalculatePSA(buffer.data() + start, static_cast<int32_t>(length)),
                          ReferenceSignature(bytes, bigEndian))
                    << "start " << start << ", length " << length << (bigEndian ? ", big" : ", little");
            }
        }
    }
}

TEST_F(CalculatePSATest, TracesPointerLengthAndResult) {
    test_support::CapturingLogger logger;
    // All-ones words read the same in either byte order, so the expected result holds without
    // setting m_bBigEndian here.
    const std::vector<unsigned char> ones(8, 0xFF);
    device->CalculatePSA(ones.data(), 8);
    char entry[64];
    std::snprintf(entry, sizeof entry, "2: FlashTolvaric::CalculatePSA(%p,0x00000008)",
                  static_cast<const void*>(ones.data()));
    EXPECT_EQ(logger.Lines(),
              (std::vector<std::string>{entry, "3: FlashTolvaric::CalculatePSA() = 0x00400006"}));
}

}  // namespace
