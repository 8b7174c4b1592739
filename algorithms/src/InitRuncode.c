/* InitRuncode.alg: runs after the device's init code was written to the target. The family's devices need no
 * further start-up work, so it only reports completion. */
#include "Algorithm.h"

volatile uint32_t _pstatus;

void AlgorithmMain(void) {
    _pstatus = TOLVARIC_STATUS_DONE;
}
