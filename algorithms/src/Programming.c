/* Parameter block at _pbuff: buffer address, status (2 on entry), flash address, length in bytes (both
 * multiples of 4), controller address, bank number, clock value. _pstatus is word 1 of that block. The
 * plug-in sets useAutoEccGeneration to 1 after loading when the controller is to generate the correction
 * bytes. */
#include "Programming.h"

#include "Algorithm.h"

enum { kBuffer, kStatus, kAddress, kLength, kController, kBank, kClock, kWords };

volatile uint32_t _pbuff[kWords];
volatile uint32_t useAutoEccGeneration;
__asm__(".global _pstatus\n\t.set _pstatus, _pbuff + 4");

void ProgramChunk(uint32_t control) {
    const uint32_t controller = _pbuff[kController];
    if (useAutoEccGeneration != 0u) {
        control |= TVFMC_CTL_AUTO_ECC;
    }
    FlashPrepare(controller, control, _pbuff[kClock]);
    const volatile uint32_t* source = (const volatile uint32_t*)(uintptr_t)_pbuff[kBuffer];
    uint32_t address = _pbuff[kAddress];
    const uint32_t end = address + _pbuff[kLength];
    uint32_t errors = 0u;
    /* PROGRAM moves ADDRESS on to the next word itself. */
    *ControllerRegister(controller, TVFMC_REG_ADDRESS) = address;
    for (; address != end; address += 4u) {
        *ControllerRegister(controller, TVFMC_REG_DATA) = *source++;
        errors = FlashRun(controller, TVFMC_CMD_PROGRAM);
        if (errors != 0u) {
            break;
        }
    }
    _pbuff[kStatus] = errors == 0u ? TOLVARIC_STATUS_DONE : TOLVARIC_STATUS_FAILED | errors;
}
