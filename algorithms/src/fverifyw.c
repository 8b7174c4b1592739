/* fverifyw.alg: computes the flash signature of _plength bytes from _pstart and compares it with _psa. The
 * signature folds each whole 32-bit word, read in the target's own byte order, into a shift register with
 * feedback x^32 + x^22 + x^2 + x + 1 from seed 0; trailing 1 to 3 bytes are not part of it. The plug-in
 * computes the same value on the host. */
#include "Algorithm.h"

volatile uint32_t _pstatus;
volatile uint32_t _psa;
volatile uint32_t _pcntl;
volatile uint32_t _pcore;
volatile uint32_t _pstart;
volatile uint32_t _plength;
volatile uint32_t _pdelay1;

/* One step of the register: shift by one, fold in the word, and feed the bit shifted out back as the taps.
 * The arithmetic shift spreads bit 31 over the word, so the feedback needs no branch. */
static inline uint32_t Step(uint32_t signature, uint32_t word) {
    const uint32_t feedback = (uint32_t)((int32_t)signature >> 31) & 0x00400007u;
    return ((signature << 1) ^ word) ^ feedback;
}

/* Four words a round: fewer loop steps per word than a word at a time. */
static uint32_t Signature(uint32_t address, uint32_t words) {
    const volatile uint32_t* word = (const volatile uint32_t*)(uintptr_t)address;
    uint32_t signature = 0u;
    for (; words >= 4u; words -= 4u, word += 4) {
        signature = Step(signature, word[0]);
        signature = Step(signature, word[1]);
        signature = Step(signature, word[2]);
        signature = Step(signature, word[3]);
    }
    for (; words != 0u; --words) {
        signature = Step(signature, *word++);
    }
    return signature;
}

void AlgorithmMain(void) {
    const uint32_t signature = Signature(_pstart, _plength >> 2);
    _pstatus = signature == _psa ? TOLVARIC_STATUS_DONE : TOLVARIC_STATUS_FAILED;
}
