/* blankw.alg: checks that a flash range reads as erased (all bits 1). Parameters at _pstatus: status, start,
 * length in bytes, controller address, bank number, clock value. The first cell that is not blank goes to
 * _presult: its address, the value read and the value expected (a word, or a byte at an unaligned end). */
#include "Algorithm.h"

enum { kStatus, kStart, kLength, kController, kBank, kClock, kWords };
enum { kResultAddress, kResultActual, kResultExpected, kResultWords };

volatile uint32_t _pstatus[kWords];
volatile uint32_t _presult[kResultWords];

static int Blank(uint32_t address, uint32_t actual, uint32_t expected) {
    if (actual == expected) {
        return 1;
    }
    _presult[kResultAddress] = address;
    _presult[kResultActual] = actual;
    _presult[kResultExpected] = expected;
    return 0;
}

static int BlankBytes(uint32_t address, uint32_t count) {
    for (uint32_t i = 0u; i < count; ++i) {
        if (!Blank(address + i, *(volatile const uint8_t*)(uintptr_t)(address + i), 0xFFu)) {
            return 0;
        }
    }
    return 1;
}

static int BlankRange(uint32_t address, uint32_t length) {
    const uint32_t head = (4u - (address & 3u)) & 3u;
    if (head >= length) {
        return BlankBytes(address, length);
    }
    if (!BlankBytes(address, head)) {
        return 0;
    }
    address += head;
    length -= head;
    for (; length >= 4u; address += 4u, length -= 4u) {
        if (!Blank(address, *(volatile const uint32_t*)(uintptr_t)address, 0xFFFFFFFFu)) {
            return 0;
        }
    }
    return BlankBytes(address, length);
}

void AlgorithmMain(void) {
    const int blank = BlankRange(_pstatus[kStart], _pstatus[kLength]);
    _pstatus[kStatus] = blank ? TOLVARIC_STATUS_DONE : TOLVARIC_STATUS_FAILED;
}
