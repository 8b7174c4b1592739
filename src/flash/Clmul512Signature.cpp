// The signature kernel for processors with AVX-512 (F and BW) and VPCLMULQDQ: carry-less folding
// (flash/FoldingSignature.h) in 512-bit registers, four 128-bit lanes each.
#include "flash/SignatureKernels.h"

#if defined(TOLVARIC_SIGNATURE_X86_KERNELS)

#include <cstdint>

// GCC 12 reports -Wuninitialized and -Wmaybe-uninitialized inside its AVX-512 headers, on the deliberately
// undefined vectors that some intrinsics start from. The reports are false; they are silenced for the lines
// of these headers only (the warnings stay on for this file's own code and everywhere else).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#define TOLVARIC_FOLDING_TARGET __attribute__((target("avx512f,avx512bw,vpclmulqdq")))
#include "flash/FoldingSignature.h"

namespace {

struct Zmm {
    using Vector = __m512i;
    static constexpr unsigned kBytes = 64;

    TOLVARIC_FOLDING_TARGET static Vector Load(const unsigned char* bytes) {
        return _mm512_loadu_si512(bytes);
    }
    TOLVARIC_FOLDING_TARGET static Vector Zero() { return _mm512_setzero_si512(); }
    TOLVARIC_FOLDING_TARGET static Vector Broadcast(uint64_t low, uint64_t high) {
        return _mm512_broadcast_i32x4(_mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)));
    }
    TOLVARIC_FOLDING_TARGET static Vector SwapWordBytes(Vector v) {
        return _mm512_shuffle_epi8(
            v, _mm512_broadcast_i32x4(_mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3)));
    }
    TOLVARIC_FOLDING_TARGET static Vector SwapWords(Vector v) {
        return _mm512_shuffle_epi32(v, _MM_PERM_CDAB);
    }
    TOLVARIC_FOLDING_TARGET static Vector MultiplyLowWords(Vector a, Vector b) {
        return _mm512_mul_epu32(a, b);
    }
    TOLVARIC_FOLDING_TARGET static Vector Xor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
    // Ternary logic 0x96: a ^ b ^ c.
    TOLVARIC_FOLDING_TARGET static Vector Xor3(Vector a, Vector b, Vector c) {
        return _mm512_ternarylogic_epi64(a, b, c, 0x96);
    }
    // The exclusive or with the halves swapped, kept in the low elements (mask 0x55) only.
    TOLVARIC_FOLDING_TARGET static Vector XorHalvesIntoLow(Vector v) {
        return _mm512_maskz_xor_epi64(0x55, v, _mm512_shuffle_epi32(v, _MM_PERM_BADC));
    }
    TOLVARIC_FOLDING_TARGET static Vector MultiplyLow(Vector a, Vector b) {
        return _mm512_clmulepi64_epi128(a, b, 0x00);
    }
    TOLVARIC_FOLDING_TARGET static Vector MultiplyHigh(Vector a, Vector b) {
        return _mm512_clmulepi64_epi128(a, b, 0x11);
    }
    TOLVARIC_FOLDING_TARGET static Lane AddLanes(Vector v) {
        const __m256i half = _mm256_xor_si256(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
        const __m128i lane = _mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
        return {static_cast<uint64_t>(_mm_cvtsi128_si64(lane)),
                static_cast<uint64_t>(_mm_extract_epi64(lane, 1))};
    }
};

}  // namespace

uint32_t Clmul512Signature(const unsigned char* data, uint32_t words, bool bigEndian) {
    return FoldingSignature<Zmm>(data, words, bigEndian);
}

#endif
