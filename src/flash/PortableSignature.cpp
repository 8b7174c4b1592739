// The signature kernel for every processor: the lanes in plain C++.
#include "flash/LaneSignature.h"
#include "flash/SignatureKernels.h"

namespace {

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
    static uint32_t LaneOf(uint32_t value) { return SwapBytes(value); }

    // SwapBytes(t << 22 ^ t << 2 ^ t << 1 ^ t) for a byte t. The low part u = t ^ t << 1 ^ t << 2 spans two
    // bytes, which the swap moves to bytes 3 and 2; bits 22 and 23 of t << 22 go to bits 14 and 15, its bits
    // 24 to 29 to bits 0 to 5.
    static uint32_t SwappedFold(uint32_t t) {
        const uint32_t u = t ^ t << 1 ^ t << 2;
        return u << 24 ^ (u & 0xFF00u) << 8 ^ (t & 0x3u) << 14 ^ t >> 2;
    }
};

}  // namespace

uint32_t PortableSignature(const unsigned char* data, uint32_t words, bool bigEndian) {
    return bigEndian ? LaneSignature<BigEndianWords>(data, words, 0)
                     : LaneSignature<LittleEndianWords>(data, words, 0);
}
