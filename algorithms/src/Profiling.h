/* Registers of the family that the profiling algorithms set up. */
#ifndef PROFILING_H
#define PROFILING_H

#define PROFILING_PLL_CONTROL1 0xFFFFFF70u
#define PROFILING_PLL_CONTROL2 0xFFFFFF74u
#define PROFILING_FLASH_CONTROLLER 0xFFF87000u

#endif
