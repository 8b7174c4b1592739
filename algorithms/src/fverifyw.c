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

static uint32_t Signature(uint32_t address, uint32_t words) {
    uint32_t signature = 0u;
    for (uint32_t i = 0u; i < words; ++i, address += 4u) {
        const uint32_t feedback = (signature & 0x80000000u) != 0u ? 0x00400007u : 0u;
        signature = ((signature << 1) ^ *(volatile const uint32_t*)(uintptr_t)address) ^ feedback;
    }
    return signature;
}

void AlgorithmMain(void) {
    const uint32_t signature = Signature(_pstart, _plength >> 2);
    _pstatus = signature == _psa ? TOLVARIC_STATUS_DONE : TOLVARIC_STATUS_FAILED;
}
