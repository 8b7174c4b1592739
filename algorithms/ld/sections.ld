/* Section placement shared by every core type: the whole program (code, constants, parameter variables) lies
 * in ALGORITHM below the stack. The programs are loaded segment by segment, so zero-initialised data is cleared
 * by the loader. */
ENTRY(_start)

SECTIONS
{
    .text : {
        KEEP(*(.text.startup))
        *(.text .text.*)
        *(.rodata .rodata.*)
    } > ALGORITHM
    .data : { *(.data .data.*) } > ALGORITHM
    .bss : { *(.bss .bss.*) *(COMMON) } > ALGORITHM
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) }
}

ASSERT(ADDR(.bss) + SIZEOF(.bss) <= __stack, "algorithm overlaps its stack")
