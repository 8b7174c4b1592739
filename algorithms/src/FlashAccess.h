/* The flash controller's register interface as the algorithms drive it: no algorithm touches flash cells in
 * any other way. The commands are inline, as the programming loop runs one per word. */
#ifndef FLASH_ACCESS_H
#define FLASH_ACCESS_H

#include <stdint.h>

#include "sim/FlashControllerRegisters.h"

static inline volatile uint32_t* ControllerRegister(uint32_t controller, uint32_t offset) {
    return (volatile uint32_t*)(uintptr_t)(controller + offset);
}

/* Clears the controller's status and sets its control bits and clock value. */
void FlashPrepare(uint32_t controller, uint32_t control, uint32_t clock);

/* Starts `command` on the ADDRESS and DATA the controller holds and returns its error bits (0 on success).
 * The status is read until the controller is no longer busy; the read that shows it idle also holds the
 * command's error bits. */
static inline uint32_t FlashRun(uint32_t controller, uint32_t command) {
    *ControllerRegister(controller, TVFMC_REG_COMMAND) = command;
    uint32_t status;
    do {
        status = *ControllerRegister(controller, TVFMC_REG_STATUS);
    } while ((status & TVFMC_STAT_BUSY) != 0u);
    return status & TVFMC_STAT_ERRORS;
}

/* Runs one controller command on `address` and `data` and returns its error bits. */
static inline uint32_t FlashCommand(uint32_t controller, uint32_t command, uint32_t address, uint32_t data) {
    *ControllerRegister(controller, TVFMC_REG_ADDRESS) = address;
    *ControllerRegister(controller, TVFMC_REG_DATA) = data;
    return FlashRun(controller, command);
}

#endif
