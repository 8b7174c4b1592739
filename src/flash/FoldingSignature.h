// The flash signature by carry-less multiplication (VPCLMULQDQ), for the vector width that Ops describes. The
// includer includes <immintrin.h>, defines TOLVARIC_FOLDING_TARGET to the target attribute of its instruction
// set and then includes this header: every function here is compiled for that set, and each kernel file gets
// its own copy (hence the unnamed namespace).
//
// The register steps by x once per word, so consecutive words lie one bit apart (not 32 as in a CRC) and the
// words cannot be folded as they lie. A group of 32 words u[0] .. u[31] adds G = the sum of u[k] * x^(31-k),
// of degree below 63, to the register. To compress a group, each word is shifted to its exponent in G by a
// multiplication: the low half of a 64-bit element (the high half after a swap of the halves) times 2^(31-k),
// exact, with no mask needed, and no work for the shift unit. Added up over the registers of the group, every
// element holds a part of G, and the parts add up to G. Four groups (512 bytes) make a block. Accumulator j
// takes group j of every block and is multiplied by x^128 from one block to the next, as the next block's
// group j lies 128 words later.
//
// Each 128-bit lane of an accumulator holds a polynomial lo + hi * x^64 of degree below 96. Multiplied by
// x^128 modulo P it is lo * (x^128 mod P) + hi * (x^192 mod P): two carry-less products of 64 by 32 bits,
// again below x^96. The two 64-bit elements of a compressed group weigh alike, so each lane adds them into
// its low half first: two products per lane instead of four. At the end each accumulator is multiplied by its
// distance from the last group (x^96, x^64, x^32, 1), the lanes are added and the sum is reduced modulo P.
// The words after the last whole block go through the AVX2 lanes, which every processor with VPCLMULQDQ has.
//
// Ops gives: Vector and kBytes (its size), Load, Zero, Broadcast(low, high) of one lane, SwapWordBytes (of
// every 32-bit word), SwapWords (the two halves of every 64-bit element), MultiplyLowWords (the 64-bit
// product of the low halves of two elements), Xor, Xor3, XorHalvesIntoLow (each lane's two elements added
// into its low half, the high half cleared), MultiplyLow and MultiplyHigh (the carry-less product of the low,
// or high, elements of each lane) and AddLanes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/SignatureKernels.h"
#include "flash/SignaturePolynomial.h"

#if !defined(TOLVARIC_FOLDING_TARGET)
#error "define TOLVARIC_FOLDING_TARGET to the kernel's target attribute before including this header"
#endif

namespace {

constexpr uint32_t kGroupWords = 32;
constexpr uint32_t kGroupBytes = 4 * kGroupWords;
constexpr uint32_t kGroupsPerBlock = 4;
constexpr uint32_t kBlockWords = kGroupWords * kGroupsPerBlock;

// One 128-bit lane: low + high * x^64.
struct Lane {
    uint64_t low;
    uint64_t high;
};

// Words with their values: as they lie for a little-endian target, with their bytes swapped for a big-endian
// one.
struct LittleEndianElements {
    template <typename Ops>
    TOLVARIC_FOLDING_TARGET static typename Ops::Vector Load(const unsigned char* bytes) {
        return Ops::Load(bytes);
    }
};

struct BigEndianElements {
    template <typename Ops>
    TOLVARIC_FOLDING_TARGET static typename Ops::Vector Load(const unsigned char* bytes) {
        return Ops::SwapWordBytes(Ops::Load(bytes));
    }
};

// For each register of a group, the multipliers 2^(31-k) of the words k in the low halves of its elements
// (even) and in the high halves (odd).
template <typename Ops>
struct Places {
    static constexpr unsigned kRegisters = kGroupBytes / Ops::kBytes;
    static constexpr unsigned kElements = Ops::kBytes / 8;

    typename Ops::Vector even[kRegisters];
    typename Ops::Vector odd[kRegisters];

    TOLVARIC_FOLDING_TARGET Places() {
        for (unsigned r = 0; r < kRegisters; ++r) {
            even[r] = Multipliers(r, 0);
            odd[r] = Multipliers(r, 1);
        }
    }

    TOLVARIC_FOLDING_TARGET static typename Ops::Vector Multipliers(unsigned r, unsigned half) {
        uint64_t multipliers[kElements];
        for (unsigned k = 0; k < kElements; ++k) {
            const unsigned word = 2 * (r * kElements + k) + half;
            multipliers[k] = uint64_t{1} << (kGroupWords - 1 - word);
        }
        return Ops::Load(reinterpret_cast<const unsigned char*>(multipliers));
    }
};

// The group at `group` as parts of G, one per lane in its low half.
template <typename Ops, typename Elements>
TOLVARIC_FOLDING_TARGET typename Ops::Vector CompressGroup(const unsigned char* group,
                                                           const Places<Ops>& places) {
    typename Ops::Vector parts = Ops::Zero();
    for (unsigned r = 0; r < Places<Ops>::kRegisters; ++r) {
        const typename Ops::Vector words = Elements::template Load<Ops>(group + r * Ops::kBytes);
        parts = Ops::Xor3(parts, Ops::MultiplyLowWords(words, places.even[r]),
                          Ops::MultiplyLowWords(Ops::SwapWords(words), places.odd[r]));
    }
    return Ops::XorHalvesIntoLow(parts);
}

// Multiplies each lane low + high * x^64 by x^kExponent, with the low half of every lane of the result
// holding x^kExponent mod P and the high half x^(kExponent + 64) mod P.
template <typename Ops, uint32_t kExponent>
TOLVARIC_FOLDING_TARGET typename Ops::Vector Multiplier() {
    constexpr uint32_t kLow = PowerOfX(kExponent);
    constexpr uint32_t kHigh = PowerOfX(kExponent + 64);
    return Ops::Broadcast(kLow, kHigh);
}

template <typename Ops>
TOLVARIC_FOLDING_TARGET typename Ops::Vector MultiplyLanes(typename Ops::Vector lanes,
                                                           typename Ops::Vector multiplier) {
    return Ops::Xor(Ops::MultiplyLow(lanes, multiplier), Ops::MultiplyHigh(lanes, multiplier));
}

// The register after `blocks` whole blocks from data.
template <typename Ops, typename Elements>
TOLVARIC_FOLDING_TARGET uint32_t FoldBlocks(const unsigned char* data, uint32_t blocks) {
    using Vector = typename Ops::Vector;
    const Places<Ops> places;
    const Vector byBlock = Multiplier<Ops, kBlockWords>();
    Vector sums[kGroupsPerBlock] = {Ops::Zero(), Ops::Zero(), Ops::Zero(), Ops::Zero()};
    for (uint32_t block = 0; block < blocks; ++block) {
        const unsigned char* groups = data + size_t{4} * kBlockWords * block;
        for (uint32_t j = 0; j < kGroupsPerBlock; ++j) {
            sums[j] = Ops::Xor3(Ops::MultiplyLow(sums[j], byBlock), Ops::MultiplyHigh(sums[j], byBlock),
                                CompressGroup<Ops, Elements>(groups + kGroupBytes * j, places));
        }
    }
    const Vector total = Ops::Xor3(Ops::Xor(MultiplyLanes<Ops>(sums[0], Multiplier<Ops, 3 * kGroupWords>()),
                                            MultiplyLanes<Ops>(sums[1], Multiplier<Ops, 2 * kGroupWords>())),
                                   MultiplyLanes<Ops>(sums[2], Multiplier<Ops, kGroupWords>()), sums[3]);
    const Lane sum = Ops::AddLanes(total);
    return ReduceModP(sum.high, sum.low);
}

template <typename Ops>
TOLVARIC_FOLDING_TARGET uint32_t FoldingSignature(const unsigned char* data, uint32_t words, bool bigEndian) {
    const uint32_t blocks = words / kBlockWords;
    const uint32_t folded = blocks == 0 ? 0
                            : bigEndian ? FoldBlocks<Ops, BigEndianElements>(data, blocks)
                                        : FoldBlocks<Ops, LittleEndianElements>(data, blocks);
    return Avx2Signature(data + size_t{4} * kBlockWords * blocks, words - kBlockWords * blocks, bigEndian,
                         folded);
}

}  // namespace
