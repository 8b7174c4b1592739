/* Blinks the LED of a TV57 evaluation board: toggles one pin of the GIO port A in a delay loop. The pattern
 * lives in initialised data and the loop count in zero-initialised data, so that the image has a segment that
 * is loaded to flash and copied to RAM at start-up, and one that takes no room in the image. */
#include <stdint.h>

#define GIO_DIRA (*(volatile uint32_t*)0xFFF7BC34u)
#define GIO_DOUTA (*(volatile uint32_t*)0xFFF7BC38u)
#define LED_PIN 0x01u
#define DELAY_LOOPS 400000u

extern uint32_t __data_load[], __data_start[], __data_end[], __bss_start[], __bss_end[];

uint32_t g_uiPattern = LED_PIN; /* a debugger may change the pin pattern */
uint32_t g_uiToggles;

static void InitialiseMemory(void) {
    const uint32_t* from = __data_load;
    for (uint32_t* to = __data_start; to < __data_end; ++to) {
        *to = *from++;
    }
    for (uint32_t* to = __bss_start; to < __bss_end; ++to) {
        *to = 0;
    }
}

static void Delay(uint32_t loops) {
    for (volatile uint32_t i = 0; i < loops; ++i) {
    }
}

void BlinkyMain(void) {
    InitialiseMemory();
    GIO_DIRA |= LED_PIN;
    for (;;) {
        GIO_DOUTA ^= g_uiPattern;
        ++g_uiToggles;
        Delay(DELAY_LOOPS);
    }
}
