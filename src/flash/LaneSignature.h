// The flash signature as independent lanes of the register, in plain C++ that each kernel compiles with its
// own instruction set (the functions are always inlined into the kernel's entry).
//
// The register after n words is the sum of w[i] * x^(n-1-i). The words are dealt round-robin to kLanes
// independent registers that each step by x^kLanes (one byte); lane j then holds the sum of its words with
// the exponents divided by kLanes, and the lanes combine by one more pass of the ordinary step. The value is
// exactly the serial register's; the lanes only break the step-to-step dependency, which otherwise bounds the
// speed, and let the compiler use vector instructions for them.
//
// Words says how a lane takes its words: Load(bytes) reads one word in the target's byte order,
// LaneStep(lane, bytes) multiplies a lane by x^kLanes and adds the word at bytes, LaneValue(lane) gives the
// register a lane stands for and LaneOf(value) the lane that stands for a register.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/SignaturePolynomial.h"

#if defined(__GNUC__)
#define TOLVARIC_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define TOLVARIC_ALWAYS_INLINE inline
#endif

constexpr uint32_t kLanes = 8;

inline uint32_t LoadLittleEndian(const unsigned char* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

inline uint32_t SwapBytes(uint32_t word) {
    return word << 24 | (word & 0xFF00u) << 8 | (word >> 8 & 0xFF00u) | word >> 24;
}

// Words in memory order of a little-endian target: the byte assembly compiles to one load.
struct LittleEndianWords {
    static uint32_t Load(const unsigned char* bytes) { return LoadLittleEndian(bytes); }
    static uint32_t LaneStep(uint32_t lane, const unsigned char* bytes) {
        return MultiplyByPowerOfX<kLanes>(lane) ^ LoadLittleEndian(bytes);
    }
    static uint32_t LaneValue(uint32_t lane) { return lane; }
    static uint32_t LaneOf(uint32_t value) { return value; }
};

template <typename Words>
TOLVARIC_ALWAYS_INLINE uint32_t CombineLanes(const uint32_t (&lanes)[kLanes]) {
    uint32_t signature = 0;
    for (const uint32_t lane : lanes) {
        signature = MultiplyByPowerOfX<1>(signature) ^ Words::LaneValue(lane);
    }
    return signature;
}

// The register after `words` words from data, starting from seed: the seed goes into the last lane, which
// the combination and the last words multiply by x^words.
template <typename Words>
TOLVARIC_ALWAYS_INLINE uint32_t LaneSignature(const unsigned char* data, uint32_t words, uint32_t seed) {
    const uint32_t rounds = words / kLanes;
    uint32_t lanes[kLanes] = {};
    lanes[kLanes - 1] = Words::LaneOf(seed);
    for (uint32_t round = 0; round < rounds; ++round) {
        const unsigned char* block = data + size_t{4} * kLanes * round;
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            lanes[lane] = Words::LaneStep(lanes[lane], block + 4 * lane);
        }
    }
    uint32_t signature = CombineLanes<Words>(lanes);
    for (uint32_t i = rounds * kLanes; i < words; ++i) {
        signature = MultiplyByPowerOfX<1>(signature) ^ Words::Load(data + size_t{4} * i);
    }
    return signature;
}
