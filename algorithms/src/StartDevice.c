/* StartDevice.alg: brings the device to the profiling clock: PLL control words and the flash clock. */
#include "Algorithm.h"
#include "Profiling.h"

volatile uint32_t _u32PllCtrl1;
volatile uint32_t _u32PllCtrl2;
volatile uint16_t _u16Hclk;

void AlgorithmMain(void) {
    *(volatile uint32_t*)(uintptr_t)PROFILING_PLL_CONTROL1 = _u32PllCtrl1;
    *(volatile uint32_t*)(uintptr_t)PROFILING_PLL_CONTROL2 = _u32PllCtrl2;
    FlashPrepare(PROFILING_FLASH_CONTROLLER, 0u, _u16Hclk);
}
