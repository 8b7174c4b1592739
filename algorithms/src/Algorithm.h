/* Common declarations of the flash algorithms. Each program is the start-up code (Startup.S), the flash
 * controller access (FlashAccess.c) and one algorithm file defining AlgorithmMain and the parameter symbols
 * that the plug-in writes before each run. AlgorithmMain returns to the start-up code, which stops at _pexit,
 * where the plug-in has set its exit breakpoint. */
#ifndef ALGORITHM_H
#define ALGORITHM_H

#include <stdint.h>

#include "sim/FlashControllerRegisters.h"

/* Status word values: the plug-in writes 2 before a run and accepts only 1. A failure leaves the failure flag
 * with the controller's error bits, so that the plug-in's memory dump shows the cause. */
#define ALGORITHM_STATUS_DONE 1u
#define ALGORITHM_STATUS_FAILED 0x80000000u

void AlgorithmMain(void);

/* Clears the controller's status and sets its control bits and clock value. */
void FlashPrepare(uint32_t controller, uint32_t control, uint32_t clock);
/* Runs one controller command and returns its error bits (0 on success). */
uint32_t FlashCommand(uint32_t controller, uint32_t command, uint32_t address, uint32_t data);

#endif
