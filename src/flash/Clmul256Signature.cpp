// The signature kernel for processors with AVX2 and VPCLMULQDQ but no AVX-512: carry-less folding
// (flash/FoldingSignature.h) in 256-bit registers, two 128-bit lanes each.
#include "flash/SignatureKernels.h"

#if defined(TOLVARIC_SIGNATURE_X86_KERNELS)

#include <immintrin.h>

#include <cstdint>

// The attribute covers just the functions that carry it, so the intrinsics compile without
// enabling these instruction sets for the whole file.
#define TOLVARIC_FOLDING_TARGET __attribute__((target("avx2,vpclmulqdq")))
#include "flash/FoldingSignature.h"

namespace {

// A group of 128 bytes fills four of these registers, and Places builds its multipliers for that
// count from kBytes.
struct Ymm {
    using Vector = __m256i;
    static constexpr unsigned kBytes = 32;

    // The unaligned load puts no alignment demand on the flash data or on the multiplier array
    // that Places loads through it.
    TOLVARIC_FOLDING_TARGET static Vector Load(const unsigned char* bytes) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }
    TOLVARIC_FOLDING_TARGET static Vector Zero() { return _mm256_setzero_si256(); }
    // _mm_set_epi64x takes the high element first, hence the reversed arguments.
    TOLVARIC_FOLDING_TARGET static Vector Broadcast(uint64_t low, uint64_t high) {
        return _mm256_broadcastsi128_si256(
            _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)));
    }
    // The shuffle works within each 128-bit lane, so both lanes need the same pattern, listed from
    // byte 15 down to byte 0. Bytes 12 34 56 78 load as 0x78563412 and become 0x12345678.
    TOLVARIC_FOLDING_TARGET static Vector SwapWordBytes(Vector v) {
        return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(_mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11,
                                                                               4, 5, 6, 7, 0, 1, 2, 3)));
    }
    TOLVARIC_FOLDING_TARGET static Vector SwapWords(Vector v) { return _mm256_shuffle_epi32(v, 0xB1); }
    // The multiply ignores the upper 32 bits of each element. A word below 2^32 times at most 2^31
    // stays below 2^63, so nothing is lost.
    TOLVARIC_FOLDING_TARGET static Vector MultiplyLowWords(Vector a, Vector b) {
        return _mm256_mul_epu32(a, b);
    }
    TOLVARIC_FOLDING_TARGET static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    TOLVARIC_FOLDING_TARGET static Vector Xor3(Vector a, Vector b, Vector c) { return Xor(Xor(a, b), c); }
    // The exclusive or with the halves swapped, the high half of each lane (dwords 2, 3, 6, 7) cleared.
    TOLVARIC_FOLDING_TARGET static Vector XorHalvesIntoLow(Vector v) {
        return _mm256_blend_epi32(_mm256_xor_si256(v, _mm256_shuffle_epi32(v, 0x4E)), _mm256_setzero_si256(),
                                  0xCC);
    }
    TOLVARIC_FOLDING_TARGET static Vector MultiplyLow(Vector a, Vector b) {
        return _mm256_clmulepi64_epi128(a, b, 0x00);
    }
    TOLVARIC_FOLDING_TARGET static Vector MultiplyHigh(Vector a, Vector b) {
        return _mm256_clmulepi64_epi128(a, b, 0x11);
    }
    // The lanes carry equal weight by now, so exclusive or, which is addition for these
    // polynomials, merges them.
    TOLVARIC_FOLDING_TARGET static Lane AddLanes(Vector v) {
        const __m128i lane = _mm_xor_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        return {static_cast<uint64_t>(_mm_cvtsi128_si64(lane)),
                static_cast<uint64_t>(_mm_extract_epi64(lane, 1))};
    }
};

}  // namespace

// For 300 words, two blocks of 128 are folded here and the last 44 go to Avx2Signature, with the
// folded register as seed.
uint32_t Clmul256Signature(const unsigned char* data, uint32_t words, bool bigEndian) {
    return FoldingSignature<Ymm>(data, words, bigEndian);
}

#endif
