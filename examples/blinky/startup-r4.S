/* Exception vectors of the Cortex-R4 at address 0: reset sets the stack and enters BlinkyMain. */
    .syntax unified
    .arm
    .section .vectors, "ax"
    .global _start
_start:
    b ResetHandler
    b .
    b .
    b .
    b .
    b .
    b .
    b .

ResetHandler:
    ldr sp, =__stack_top
    bl BlinkyMain
    b .
