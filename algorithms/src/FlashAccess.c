/* The controller's preparation before a command sequence (FlashAccess.h has the commands themselves). */
#include "Algorithm.h"

void FlashPrepare(uint32_t controller, uint32_t control, uint32_t clock) {
    *ControllerRegister(controller, TVFMC_REG_COMMAND) = TVFMC_CMD_CLEAR_STATUS;
    *ControllerRegister(controller, TVFMC_REG_CONTROL) = control;
    *ControllerRegister(controller, TVFMC_REG_CLOCK) = clock;
}
