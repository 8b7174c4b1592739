/* Common declarations of the flash algorithms. Each program is the start-up code (Startup.S), the flash
 * controller access (FlashAccess.c) and one algorithm file defining AlgorithmMain and the parameter symbols
 * that the plug-in writes before each run. AlgorithmMain returns to the start-up code, which stops at _pexit,
 * where the plug-in has set its exit breakpoint. */
#ifndef ALGORITHM_H
#define ALGORITHM_H

#include <stdint.h>

#include "sim/FlashControllerRegisters.h"
#include "tolvaric/AlgorithmStatus.h"

void AlgorithmMain(void);

/* Clears the controller's status and sets its control bits and clock value. */
void FlashPrepare(uint32_t controller, uint32_t control, uint32_t clock);
/* Runs one controller command and returns its error bits (0 on success). */
uint32_t FlashCommand(uint32_t controller, uint32_t command, uint32_t address, uint32_t data);

#endif
