/* Memory layout of the TV57 devices with a Cortex-M3 core, as their device descriptions declare it:
 * SRAM from 0x08000000 (256 KB); the algorithm from its start, the stack of _STACK_SIZE bytes at __stack, and
 * the plug-in's programming buffer in the rest of SRAM from __stack + _STACK_SIZE. */
MEMORY
{
    ALGORITHM (rwx) : ORIGIN = 0x08000000, LENGTH = 0x8000
}

__stack = 0x08008000;
_STACK_SIZE = 0x00002000;

INCLUDE sections.ld
