/* Common declarations of the flash algorithms. Each program is the start-up code (Startup.S), the flash
 * controller access (FlashAccess.h, FlashAccess.c) and one algorithm file defining AlgorithmMain and the
 * parameter symbols that the plug-in writes before each run. AlgorithmMain returns to the start-up code,
 * which stops at _pexit, where the plug-in has set its exit breakpoint. */
#ifndef ALGORITHM_H
#define ALGORITHM_H

#include <stdint.h>

#include "FlashAccess.h"
#include "tolvaric/AlgorithmStatus.h"

void AlgorithmMain(void);

#endif
