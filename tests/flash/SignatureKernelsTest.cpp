// Every signature kernel this processor runs, against the register stepped one word at a time: word counts
// around the kernels' rounds (8 words), groups (32), blocks (128) and stretches (8 x 512), from every offset
// within a cache line, in both byte orders, over random bytes and over bytes with every bit set.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "flash/SignatureKernels.h"

namespace {

constexpr uint32_t kWordCounts[] = {0,   1,    2,    7,    8,    9,    31,   32,   33,   63,
                                    64,  65,   127,  128,  129,  255,  256,  257,  511,  512,
                                    513, 1000, 4095, 4096, 4097, 4159, 4160, 4161, 9001, 70001};
constexpr uint32_t kMaxWords = 70001;
constexpr size_t kOffsets = 64;

uint32_t Word(const unsigned char* bytes, bool bigEndian) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= uint32_t{bytes[i]} << (bigEndian ? 8 * (3 - i) : 8 * i);
    }
    return word;
}

// The serial register after each number of words: entry n is the signature of the first n words.
std::vector<uint32_t> SerialSignatures(const unsigned char* data, uint32_t words, bool bigEndian) {
    std::vector<uint32_t> signatures{0};
    uint32_t value = 0;
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t feedback = (value >> 31) != 0 ? 0x00400007u : 0;
        value = (value << 1) ^ feedback ^ Word(data + 4 * size_t{i}, bigEndian);
        signatures.push_back(value);
    }
    return signatures;
}

std::vector<unsigned char> RandomBytes(size_t size) {
    std::mt19937 random(2024);
    std::vector<unsigned char> bytes(size);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random());
    }
    return bytes;
}

class SignatureKernelsTest : public ::testing::TestWithParam<SignatureKernel> {};

TEST_P(SignatureKernelsTest, EqualsTheSerialRegisterAtEveryLengthOffsetAndByteOrder) {
    const size_t size = 4 * size_t{kMaxWords} + kOffsets;
    const std::vector<unsigned char> random = RandomBytes(size);
    const std::vector<unsigned char> ones(size, 0xFF);
    for (const auto* fill : {&random, &ones}) {
        for (size_t offset = 0; offset < kOffsets; ++offset) {
            const unsigned char* data = fill->data() + offset;
            for (const bool bigEndian : {false, true}) {
                const std::vector<uint32_t> serial = SerialSignatures(data, kMaxWords, bigEndian);
                for (const uint32_t words : kWordCounts) {
                    ASSERT_EQ(RunSignatureKernel(GetParam(), data, words, bigEndian), serial[words])
                        << words << " words from offset " << offset << (bigEndian ? ", big" : ", little")
                        << "-endian, " << (fill == &ones ? "every bit set" : "random bytes");
                }
            }
        }
    }
}

std::string KernelTestName(const ::testing::TestParamInfo<SignatureKernel>& info) {
    std::string name = SignatureKernelName(info.param);
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(ThisProcessor, SignatureKernelsTest,
                         ::testing::ValuesIn(SupportedSignatureKernels()), KernelTestName);

}  // namespace
