// Every flash signature kernel this processor runs, against the serial register they all stand for
// (x^32 + x^22 + x^2 + x + 1, seed 0, one word folded in per step), in both byte orders: for every word count
// up to 600, so that the kernels' rounds, groups and blocks end at every place, and for the last 129 counts
// of a longer input, so that its length ends at every place of a block; once more from an odd address, where
// vector loads are unaligned.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "common/TextFormat.h"
#include "flash/SignatureKernels.h"

namespace {

constexpr uint32_t kEveryCountUpTo = 600;
constexpr uint32_t kLastCounts = 129;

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

std::string Case(SignatureKernel kernel, uint32_t words, bool bigEndian) {
    return FormatText("%s, %u words, %s-endian", SignatureKernelName(kernel), words,
                      bigEndian ? "big" : "little");
}

bool Checked(uint32_t count, uint32_t words) {
    return count <= kEveryCountUpTo || count + kLastCounts > words;
}

void CheckKernels(const uint8_t* data, size_t size, bool bigEndian) {
    const auto words = static_cast<uint32_t>(size / 4);
    const std::vector<uint32_t> serial = SerialSignatures(data, words, bigEndian);
    for (const SignatureKernel kernel : SupportedSignatureKernels()) {
        for (uint32_t count = 0; count <= words; ++count) {
            if (Checked(count, words)) {
                FUZZ_CHECK(RunSignatureKernel(kernel, data, count, bigEndian) == serial[count],
                           Case(kernel, count, bigEndian));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const bool bigEndian : {false, true}) {
        CheckKernels(data, size, bigEndian);
        if (size > 1) {
            const auto words = static_cast<uint32_t>((size - 1) / 4);
            for (const SignatureKernel kernel : SupportedSignatureKernels()) {
                FUZZ_CHECK(RunSignatureKernel(kernel, data + 1, words, bigEndian) ==
                               PortableSignature(data + 1, words, bigEndian),
                           "from an odd address, " + Case(kernel, words, bigEndian));
            }
        }
    }
    return 0;
}
