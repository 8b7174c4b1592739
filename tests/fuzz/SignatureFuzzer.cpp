// The flash signature's two kernels against each other and against the serial register they both stand for
// (x^32 + x^22 + x^2 + x + 1, seed 0, one word folded in per step): for every word count up to the input's
// length / 4, in both byte orders, and once more from an odd address, where vector loads are unaligned.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "common/TextFormat.h"
#include "flash/SignatureKernels.h"

namespace {

uint32_t Word(const uint8_t* bytes, bool bigEndian) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= uint32_t{bytes[i]} << (bigEndian ? 8 * (3 - i) : 8 * i);
    }
    return word;
}

// The serial register after each number of words: entry n is the signature of the first n words.
std::vector<uint32_t> SerialSignatures(const uint8_t* data, uint32_t words, bool bigEndian) {
    std::vector<uint32_t> signatures{0};
    uint32_t value = 0;
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t feedback = (value >> 31) != 0 ? (1u << 22) | 0x7u : 0;
        value = (value << 1) ^ feedback ^ Word(data + 4 * size_t{i}, bigEndian);
        signatures.push_back(value);
    }
    return signatures;
}

std::string Case(uint32_t words, bool bigEndian) {
    return FormatText("%u words, %s-endian", words, bigEndian ? "big" : "little");
}

void CheckKernels(const uint8_t* data, size_t size, bool bigEndian) {
    const auto words = static_cast<uint32_t>(size / 4);
    const std::vector<uint32_t> serial = SerialSignatures(data, words, bigEndian);
    for (uint32_t count = 0; count <= words; ++count) {
        FUZZ_CHECK(PortableSignature(data, count, bigEndian) == serial[count], Case(count, bigEndian));
        FUZZ_CHECK(FastestSignature(data, count, bigEndian) == serial[count], Case(count, bigEndian));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const bool bigEndian : {false, true}) {
        CheckKernels(data, size, bigEndian);
        if (size > 1) {
            const auto words = static_cast<uint32_t>((size - 1) / 4);
            FUZZ_CHECK(
                FastestSignature(data + 1, words, bigEndian) == PortableSignature(data + 1, words, bigEndian),
                "from an odd address, " + Case(words, bigEndian));
        }
    }
    return 0;
}
