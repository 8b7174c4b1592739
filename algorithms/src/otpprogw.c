/* otpprogw.alg: programs one chunk like progw.alg, with OTP programming enabled in the controller. */
#include "Algorithm.h"
#include "Programming.h"

void AlgorithmMain(void) {
    ProgramChunk(TVFMC_CTL_OTP_ENABLE);
}
