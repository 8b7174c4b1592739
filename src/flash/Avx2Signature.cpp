// The signature kernel for processors with AVX2: the eight lanes of flash/LaneSignature.h in one 256-bit
// register, with the bulk of the words cut into eight stretches whose registers step side by side, so that
// the steps overlap instead of each waiting on the one before (with four stretches the latency of a step
// still bounds the speed). The stretches are joined by Horner's rule with x^(words per stretch); the words
// after them, and inputs too short for stretches, go through one set of lanes.
#include "flash/LaneSignature.h"
#include "flash/SignatureKernels.h"

#if defined(TOLVARIC_SIGNATURE_X86_KERNELS)

#include <immintrin.h>

#define TOLVARIC_AVX2 __attribute__((target("avx2")))

namespace {

constexpr unsigned kStretches = 8;
// Below this many rounds per stretch, the multiplications that join the stretches cost more than they save.
constexpr uint32_t kMinStretchRounds = 64;

// Words of a big-endian target, each byte-swapped as it is loaded, in plain lanes: the form that is faster
// where the processor swaps bytes in vector registers.
struct SwappedBigEndianWords {
    static uint32_t Load(const unsigned char* bytes) { return SwapBytes(LoadLittleEndian(bytes)); }
    static uint32_t LaneStep(uint32_t lane, const unsigned char* bytes) {
        return MultiplyByPowerOfX<kLanes>(lane) ^ Load(bytes);
    }
    static uint32_t LaneValue(uint32_t lane) { return lane; }
    static uint32_t LaneOf(uint32_t value) { return value; }
};

// Eight lanes times x^8 plus the next eight words. Rotating each lane by one byte (a byte shuffle) multiplies
// it by x^8 and brings the byte t shifted out back as t * 1; t * (x^22 + x^2 + x) completes the fold, with
// t * x and t * x^2 as additions, which keep the shift unit free.
TOLVARIC_AVX2 __m256i StepLanes(__m256i lanes, __m256i words) {
    const __m256i rotateByByte = _mm256_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14, 3, 0,
                                                  1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14);
    const __m256i rotated = _mm256_shuffle_epi8(lanes, rotateByByte);
    const __m256i top = _mm256_and_si256(rotated, _mm256_set1_epi32(0xFF));
    const __m256i twice = _mm256_add_epi32(top, top);
    const __m256i fold =
        _mm256_xor_si256(_mm256_slli_epi32(top, 22), _mm256_xor_si256(twice, _mm256_add_epi32(twice, twice)));
    return _mm256_xor_si256(_mm256_xor_si256(rotated, fold), words);
}

// Eight words with their values: as they lie for a little-endian target, byte-swapped for a big-endian one.
template <bool kBigEndian>
TOLVARIC_AVX2 __m256i LoadWords(const unsigned char* bytes) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    if (!kBigEndian) {
        return words;
    }
    return _mm256_shuffle_epi8(words, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                                       3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}

// The lanes of kStretches stretches of `rounds` rounds each that follow one another from data: lanes[s] are
// those of stretch s.
template <bool kBigEndian>
TOLVARIC_AVX2 void StepStretches(const unsigned char* data, uint32_t rounds,
                                 uint32_t (&lanes)[kStretches][kLanes]) {
    const size_t roundBytes = size_t{4} * kLanes;
    const size_t stretchBytes = roundBytes * rounds;
    // Unrolled, the loops over the stretches leave the registers in registers (otherwise GCC keeps the array
    // in memory and every step waits on a store).
    __m256i registers[kStretches];
#pragma GCC unroll 8
    for (unsigned stretch = 0; stretch < kStretches; ++stretch) {
        registers[stretch] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[stretch]));
    }
    for (uint32_t round = 0; round < rounds; ++round) {
        const unsigned char* block = data + roundBytes * round;
#pragma GCC unroll 8
        for (unsigned stretch = 0; stretch < kStretches; ++stretch) {
            registers[stretch] =
                StepLanes(registers[stretch], LoadWords<kBigEndian>(block + stretchBytes * stretch));
        }
    }
#pragma GCC unroll 8
    for (unsigned stretch = 0; stretch < kStretches; ++stretch) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[stretch]), registers[stretch]);
    }
}

template <typename Words, bool kBigEndian>
TOLVARIC_AVX2 uint32_t StretchSignature(const unsigned char* data, uint32_t words, uint32_t seed) {
    const uint32_t rounds = words / (kLanes * kStretches);
    if (rounds >= kMinStretchRounds) {
        uint32_t lanes[kStretches][kLanes] = {};
        lanes[0][kLanes - 1] = seed;
        StepStretches<kBigEndian>(data, rounds, lanes);
        const uint32_t stretchPower = PowerOfX(kLanes * rounds);
        seed = 0;
        for (const auto& stretch : lanes) {
            seed = MultiplyModP(seed, stretchPower) ^ CombineLanes<Words>(stretch);
        }
        data += size_t{4} * kLanes * kStretches * rounds;
        words -= kLanes * kStretches * rounds;
    }
    return LaneSignature<Words>(data, words, seed);
}

}  // namespace

uint32_t Avx2Signature(const unsigned char* data, uint32_t words, bool bigEndian, uint32_t seed) {
    return bigEndian ? StretchSignature<SwappedBigEndianWords, true>(data, words, seed)
                     : StretchSignature<LittleEndianWords, false>(data, words, seed);
}

#endif
