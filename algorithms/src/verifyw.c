/* verifyw.alg: compares _plength bytes of flash from _pstart with the expected bytes at _pbuff. */
#include "Algorithm.h"

/* Both ranges are read directly from memory, by words where alignment allows and otherwise by
   bytes. The first difference ends the run, and _pstatus receives only the verdict, not the
   differing address. */
volatile uint32_t _pstatus;
volatile uint32_t _pbuff;
volatile uint32_t _pcntl;
volatile uint32_t _pcore;
volatile uint32_t _pstart;
volatile uint32_t _plength;
volatile uint32_t _pdelay1;

/* Needs both addresses to be multiples of 4; a count of 0 yields 1. */
static int SameWords(uint32_t flash, uint32_t buffer, uint32_t count) {
    for (uint32_t i = 0u; i < count; ++i, flash += 4u, buffer += 4u) {
        if (*(volatile const uint32_t*)(uintptr_t)flash != *(volatile const uint32_t*)(uintptr_t)buffer) {
            return 0;
        }
    }
    return 1;
}

static int SameBytes(uint32_t flash, uint32_t buffer, uint32_t count) {
    for (uint32_t i = 0u; i < count; ++i) {
        if (*(volatile const uint8_t*)(uintptr_t)(flash + i) !=
            *(volatile const uint8_t*)(uintptr_t)(buffer + i)) {
            return 0;
        }
    }
    return 1;
}

void AlgorithmMain(void) {
    const uint32_t flash = _pstart;
    const uint32_t buffer = _pbuff;
    const uint32_t length = _plength;
    int same;
    /* The OR tests both addresses at once: 0x1000 and 0x2002 leave bit 1 set, so bytes are
       compared. */
    if (((flash | buffer) & 3u) == 0u) {
        const uint32_t words = length >> 2;
        /* A length of 10 gives two words, then two bytes from offset 8. */
        same = SameWords(flash, buffer, words) &&
               SameBytes(flash + 4u * words, buffer + 4u * words, length & 3u);
    } else {
        same = SameBytes(flash, buffer, length);
    }
    _pstatus = same ? TOLVARIC_STATUS_DONE : TOLVARIC_STATUS_FAILED;
}
