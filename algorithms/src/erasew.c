/* erasew.alg: erases one sector. Parameters at _pstatus: status, sector start, sector length, controller
 * address, bank number, clock value, 0, sector number, 0x80. */
#include "Algorithm.h"

enum { kStatus, kStart, kLength, kController, kBank, kClock, kReserved, kSector, kFlags, kWords };

volatile uint32_t _pstatus[kWords];

void AlgorithmMain(void) {
    const uint32_t controller = _pstatus[kController];
    FlashPrepare(controller, 0u, _pstatus[kClock]);
    const uint32_t errors = FlashCommand(controller, TVFMC_CMD_ERASE_SECTOR, _pstatus[kStart], 0u);
    _pstatus[kStatus] = errors == 0u ? TOLVARIC_STATUS_DONE : TOLVARIC_STATUS_FAILED | errors;
}
