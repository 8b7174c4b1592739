/* TV57 memory map: program flash from 0 (3 MB), SRAM from 0x08000000 (256 KB). Initialised data is loaded
 * to flash after the code and copied to SRAM at start-up. */
MEMORY
{
    FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 0x00300000
    RAM (rwx) : ORIGIN = 0x08000000, LENGTH = 0x00040000
}

ENTRY(_start)

SECTIONS
{
    .text : {
        KEEP(*(.vectors))
        *(.text*)
        *(.rodata*)
    } > FLASH

    .data : ALIGN(4) {
        __data_start = .;
        *(.data*)
        . = ALIGN(4);
        __data_end = .;
    } > RAM AT > FLASH
    __data_load = LOADADDR(.data);

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > RAM

    __stack_top = ORIGIN(RAM) + LENGTH(RAM);

    /DISCARD/ : { *(.ARM.exidx*) *(.comment) }
}
