/* The flash controller's register interface as the algorithms drive it: no algorithm touches flash cells in
 * any other way. */
#include "Algorithm.h"

static volatile uint32_t* ControllerRegister(uint32_t controller, uint32_t offset) {
    return (volatile uint32_t*)(uintptr_t)(controller + offset);
}

void FlashPrepare(uint32_t controller, uint32_t control, uint32_t clock) {
    *ControllerRegister(controller, TVFMC_REG_COMMAND) = TVFMC_CMD_CLEAR_STATUS;
    *ControllerRegister(controller, TVFMC_REG_CONTROL) = control;
    *ControllerRegister(controller, TVFMC_REG_CLOCK) = clock;
}

uint32_t FlashCommand(uint32_t controller, uint32_t command, uint32_t address, uint32_t data) {
    *ControllerRegister(controller, TVFMC_REG_ADDRESS) = address;
    *ControllerRegister(controller, TVFMC_REG_DATA) = data;
    *ControllerRegister(controller, TVFMC_REG_COMMAND) = command;
    while ((*ControllerRegister(controller, TVFMC_REG_STATUS) & TVFMC_STAT_BUSY) != 0u) {
    }
    return *ControllerRegister(controller, TVFMC_REG_STATUS) & TVFMC_STAT_ERRORS;
}
