/* Entry point of every flash algorithm: sets the stack (it grows down from __stack + _STACK_SIZE), runs the
 * algorithm and parks the CPU at _pexit (pexit for the profiling algorithm), where the plug-in's exit breakpoint
 * stops it. The same source assembles as ARM (Cortex-R4) and as Thumb-2 (Cortex-M3). */
    .syntax unified
    .section .text.startup, "ax", %progbits
    .global _start
    .type _start, %function
_start:
    ldr r0, =__stack
    ldr r1, =_STACK_SIZE
    add r0, r0, r1
    mov sp, r0
    bl AlgorithmMain
    .global _pexit
    .global pexit
_pexit:
pexit:
    b _pexit
    .size _start, . - _start
    .pool
