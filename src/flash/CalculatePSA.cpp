// The flash signature that "fverifyw.alg" computes on the target: a 32-bit shift register with feedback from
// bit 31 into bits 22, 2, 1 and 0 (x^32 + x^22 + x^2 + x + 1), seed 0, one data word folded in per step. The
// words are taken in the target's byte order so that each has the value the target reads from its flash.
#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "flash/SignatureKernels.h"

namespace {

// value * x^k modulo the polynomial, for 1 <= k <= 10: the k bits shifted out above bit 31 stand for t *
// x^32, which is t * (x^22 + x^2 + x + 1); for k <= 10 that product stays below x^32, so one fold suffices
// and no branch is needed. With k = 1 this is the register's own step.
template <unsigned k>
inline uint32_t MultiplyByPowerOfX(uint32_t value) {
    static_assert(k >= 1 && k <= 10, "one fold covers at most 10 bits");
    const uint32_t t = value >> (32 - k);
    return (value << k) ^ (t << 22) ^ (t << 2) ^ (t << 1) ^ t;
}

// The register after n words is the sum of w[i] * x^(n-1-i). The words are dealt round-robin to kLanes
// independent registers that each step by x^kLanes (one byte); lane j then holds the sum of its words with
// the exponents divided by kLanes, and the lanes combine by one more pass of the ordinary step. The value is
// exactly the serial register's; the lanes only break the step-to-step dependency, which otherwise bounds the
// speed, and let the compiler use vector instructions for them.
constexpr uint32_t kLanes = 8;

uint32_t LoadLittleEndian(const unsigned char* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

uint32_t SwapBytes(uint32_t word) {
    return word << 24 | (word & 0xFF00u) << 8 | (word >> 8 & 0xFF00u) | word >> 24;
}

// Words in memory order of a little-endian target: the byte assembly compiles to one load.
struct LittleEndianWords {
    static uint32_t Load(const unsigned char* bytes) { return LoadLittleEndian(bytes); }
    static uint32_t LaneStep(uint32_t lane, const unsigned char* bytes) {
        return MultiplyByPowerOfX<kLanes>(lane) ^ LoadLittleEndian(bytes);
    }
    static uint32_t LaneValue(uint32_t lane) { return lane; }
};

// Words of a big-endian target. A byte swap per word would keep the lanes from being vectorised, so the lanes
// hold their registers byte-swapped instead and take the words as they lie in memory: in that form the step
// by x^8 shifts right by one byte, and the fold of the byte shifted out is byte-swapped term by term.
struct BigEndianWords {
    static_assert(kLanes == 8, "the byte-swapped lane step multiplies by x^8");

    static uint32_t Load(const unsigned char* bytes) { return SwapBytes(LoadLittleEndian(bytes)); }
    static uint32_t LaneStep(uint32_t swappedLane, const unsigned char* bytes) {
        return (swappedLane >> 8) ^ SwappedFold(swappedLane & 0xFF) ^ LoadLittleEndian(bytes);
    }
    static uint32_t LaneValue(uint32_t swappedLane) { return SwapBytes(swappedLane); }

    // SwapBytes(t << 22 ^ t << 2 ^ t << 1 ^ t) for a byte t. The low part u = t ^ t << 1 ^ t << 2 spans two
    // bytes, which the swap moves to bytes 3 and 2; bits 22 and 23 of t << 22 go to bits 14 and 15, its bits
    // 24 to 29 to bits 0 to 5.
    static uint32_t SwappedFold(uint32_t t) {
        const uint32_t u = t ^ t << 1 ^ t << 2;
        return u << 24 ^ (u & 0xFF00u) << 8 ^ (t & 0x3u) << 14 ^ t >> 2;
    }
};

#if defined(__GNUC__) && defined(__x86_64__)
#define TOLVARIC_PSA_AVX2 1
#define TOLVARIC_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define TOLVARIC_ALWAYS_INLINE inline
#endif

// Always inlined, so that each caller compiles the lanes with its own instruction set.
template <typename Words>
TOLVARIC_ALWAYS_INLINE uint32_t Signature(const unsigned char* data, uint32_t words) {
    const uint32_t rounds = words / kLanes;
    uint32_t lanes[kLanes] = {};
    for (uint32_t round = 0; round < rounds; ++round) {
        const unsigned char* block = data + size_t{4} * kLanes * round;
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            lanes[lane] = Words::LaneStep(lanes[lane], block + 4 * lane);
        }
    }
    uint32_t signature = 0;
    for (const uint32_t lane : lanes) {
        signature = MultiplyByPowerOfX<1>(signature) ^ Words::LaneValue(lane);
    }
    for (uint32_t i = rounds * kLanes; i < words; ++i) {
        signature = MultiplyByPowerOfX<1>(signature) ^ Words::Load(data + size_t{4} * i);
    }
    return signature;
}

#if defined(TOLVARIC_PSA_AVX2)
// Words of a big-endian target, each byte-swapped as it is loaded, in plain lanes: the form that is faster
// where the processor swaps bytes in vector registers.
struct SwappedBigEndianWords {
    static uint32_t Load(const unsigned char* bytes) { return SwapBytes(LoadLittleEndian(bytes)); }
    static uint32_t LaneStep(uint32_t lane, const unsigned char* bytes) {
        return MultiplyByPowerOfX<kLanes>(lane) ^ Load(bytes);
    }
    static uint32_t LaneValue(uint32_t lane) { return lane; }
};

// The lanes in 256-bit registers, where the processor has them: one register holds all eight.
__attribute__((target("avx2"))) uint32_t Avx2Signature(const unsigned char* data, uint32_t words,
                                                       bool bigEndian) {
    return bigEndian ? Signature<SwappedBigEndianWords>(data, words)
                     : Signature<LittleEndianWords>(data, words);
}

bool HasAvx2() {
    static const bool hasAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return hasAvx2;
}
#endif

}  // namespace

uint32_t PortableSignature(const unsigned char* data, uint32_t words, bool bigEndian) {
    return bigEndian ? Signature<BigEndianWords>(data, words) : Signature<LittleEndianWords>(data, words);
}

uint32_t FastestSignature(const unsigned char* data, uint32_t words, bool bigEndian) {
#if defined(TOLVARIC_PSA_AVX2)
    if (HasAvx2()) {
        return Avx2Signature(data, words, bigEndian);
    }
#endif
    return PortableSignature(data, words, bigEndian);
}

uint32_t FlashTolvaric::CalculatePSA(const unsigned char* data, int32_t length) const {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::CalculatePSA(%p,0x%08X)", static_cast<const void*>(data),
                   static_cast<uint32_t>(length));
    // A trailing remainder of 1 to 3 bytes is no part of the signature; a negative length gives no word.
    const uint32_t words = length > 0 ? static_cast<uint32_t>(length) / 4 : 0;
    const uint32_t signature = FastestSignature(data, words, m_bBigEndian);
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::CalculatePSA() = 0x%08X", signature);
    return signature;
}
