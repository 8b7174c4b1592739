/* wr_pll.alg: writes the PLL control registers. Parameters at _pstatus: status, number of register writes
 * (2), then per write its register address, value and mask; the register receives value AND mask. */
#include "Algorithm.h"

enum { kStatus, kCount, kFirstWrite, kWritesMax = 2, kWords = kFirstWrite + 3 * kWritesMax };

volatile uint32_t _pstatus[kWords];

void AlgorithmMain(void) {
    const uint32_t count = _pstatus[kCount];
    if (count > kWritesMax) {
        _pstatus[kStatus] = TOLVARIC_STATUS_FAILED;
        return;
    }
    for (uint32_t i = 0u; i < count; ++i) {
        const volatile uint32_t* write = &_pstatus[kFirstWrite + 3u * i];
        *(volatile uint32_t*)(uintptr_t)write[0] = write[1] & write[2];
    }
    _pstatus[kStatus] = TOLVARIC_STATUS_DONE;
}
