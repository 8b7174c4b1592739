/* progw.alg: programs one chunk of main flash or its correction area from the RAM buffer. */
#include "Algorithm.h"
#include "Programming.h"

void AlgorithmMain(void) {
    ProgramChunk(0u);
}
