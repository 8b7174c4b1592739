/* ProfDevice.alg: measures the sectors whose bits are set in the selection masks and stores one result record
 * per sector in _oVBL_ValidationData (bank 0 sectors 0-15, bank 1 sectors 0-15, bank 7 sectors 0-63). The
 * cell model of the simulated device has no analogue levels, so the figures are derived from the cell
 * contents: the VT statistics count the programmed (0) bits per 32-bit word over the words that have any, the
 * BCC statistics the erased (1) bits. A sector that the device does not have gets an all-zero record.
 *
 * The code avoids division and 64-bit shifts by a variable amount, which would need the compiler's support
 * library (the toolchain has none for big-endian targets). */
#include "Algorithm.h"
#include "Profiling.h"

typedef struct {
    uint16_t vtIndex;
    uint16_t vtRefPv;
    uint16_t vtMin;
    uint16_t vtMax;
    uint32_t vtBits;
    uint32_t vtMean; /* IEEE-754 single precision */
    uint32_t vtStdDev;
    uint16_t bccIndex;
    uint16_t bccRefEv;
    uint16_t bccMin;
    uint16_t bccMax;
    uint32_t bccBit;
    uint32_t bccMean;
    uint32_t bccStdDev;
    uint16_t vtRefRv;
    uint16_t bccRefRi;
} ProfileResult;

_Static_assert(sizeof(ProfileResult) == 44, "the plug-in reads 44-byte records");

enum { kBank0Records = 16, kBank1Records = 16, kBank7Records = 64 };

volatile uint8_t _u8Rwait;
volatile uint8_t _u8Ewait;
volatile uint16_t _u16Hclk;
volatile uint32_t _u32Bank0SelectedSectors;
volatile uint32_t _u32Bank1SelectedSectors;
volatile uint64_t _u64Bank7SelectedSectors;
volatile ProfileResult _oVBL_ValidationData[kBank0Records + kBank1Records + kBank7Records];

typedef struct {
    uint32_t count; /* words that have at least one bit of the measured kind */
    uint32_t minimum;
    uint32_t maximum;
    uint32_t bits;
    uint64_t squares;
} Statistics;

static uint32_t BitCount(uint32_t word) {
    uint32_t count = 0u;
    for (; word != 0u; word &= word - 1u) {
        ++count;
    }
    return count;
}

static void Start(Statistics* statistics) {
    statistics->count = 0u;
    statistics->minimum = 0u;
    statistics->maximum = 0u;
    statistics->bits = 0u;
    statistics->squares = 0u;
}

static void Add(Statistics* statistics, uint32_t bits) {
    if (bits == 0u) {
        return;
    }
    if (statistics->count == 0u || bits < statistics->minimum) {
        statistics->minimum = bits;
    }
    if (bits > statistics->maximum) {
        statistics->maximum = bits;
    }
    ++statistics->count;
    statistics->bits += bits;
    statistics->squares += (uint64_t)bits * bits;
}

static uint64_t Divide(uint64_t dividend, uint32_t divisor) {
    uint64_t quotient = 0u;
    uint64_t remainder = 0u;
    for (int bit = 63; bit >= 0; --bit) {
        remainder = (remainder << 1) | (uint32_t)((dividend >> 63) & 1u);
        dividend <<= 1;
        quotient <<= 1;
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1u;
        }
    }
    return quotient;
}

static uint32_t SquareRoot(uint64_t value) {
    uint32_t root = 0u;
    for (uint32_t bit = 0x80000000u; bit != 0u; bit >>= 1) {
        const uint32_t candidate = root | bit;
        if ((uint64_t)candidate * candidate <= value) {
            root = candidate;
        }
    }
    return root;
}

/* IEEE-754 single precision of value / 256, truncated. */
static uint32_t FloatOfQ8(uint32_t value) {
    if (value == 0u) {
        return 0u;
    }
    uint32_t top = 31u;
    while ((value & (1u << top)) == 0u) {
        --top;
    }
    const uint32_t mantissa = top > 23u ? value >> (top - 23u) : value << (23u - top);
    return ((top + 127u - 8u) << 23) | (mantissa & 0x007FFFFFu);
}

/* The plug-in receives the record as 16-bit units in host order and then reverses the bytes of every 4-byte
 * field of a big-endian target; storing such a field with the bytes of each half swapped makes the value come
 * out right there. */
static void StoreField(volatile uint32_t* field, uint32_t value) {
#if defined(__ARMEB__)
    value = ((value & 0x00FF00FFu) << 8) | ((value >> 8) & 0x00FF00FFu);
#endif
    *field = value;
}

static void StoreStatistics(const Statistics* statistics, volatile uint16_t* minimum,
                            volatile uint16_t* maximum, volatile uint32_t* bits, volatile uint32_t* mean,
                            volatile uint32_t* deviation) {
    uint32_t meanQ8 = 0u;
    uint32_t deviationQ8 = 0u;
    if (statistics->count != 0u) {
        meanQ8 = (uint32_t)Divide((uint64_t)statistics->bits << 8, statistics->count);
        const uint64_t squaresQ16 = Divide(statistics->squares << 16, statistics->count);
        const uint64_t meanSquareQ16 = (uint64_t)meanQ8 * meanQ8;
        deviationQ8 = squaresQ16 > meanSquareQ16 ? SquareRoot(squaresQ16 - meanSquareQ16) : 0u;
    }
    *minimum = (uint16_t)statistics->minimum;
    *maximum = (uint16_t)statistics->maximum;
    StoreField(bits, statistics->bits);
    StoreField(mean, FloatOfQ8(meanQ8));
    StoreField(deviation, FloatOfQ8(deviationQ8));
}

/* The family's sector layout; returns 0 for a sector the device does not have. */
static int SectorRange(uint32_t bank, uint32_t sector, uint32_t* start, uint32_t* length) {
    if (bank == 0u && sector < 4u) {
        *start = sector * 0x8000u;
        *length = 0x8000u;
    } else if (bank == 0u && sector < 15u) {
        *start = 0x20000u + (sector - 4u) * 0x20000u;
        *length = 0x20000u;
    } else if (bank == 1u && sector < 12u) {
        *start = 0x180000u + sector * 0x20000u;
        *length = 0x20000u;
    } else if (bank == 7u && sector < 16u) {
        *start = 0xF0200000u + sector * 0x4000u;
        *length = 0x4000u;
    } else {
        return 0;
    }
    return 1;
}

static void Clear(volatile ProfileResult* result) {
    volatile uint16_t* units = (volatile uint16_t*)result;
    for (uint32_t i = 0u; i < sizeof(ProfileResult) / 2u; ++i) {
        units[i] = 0u;
    }
}

static void ProfileSector(uint32_t bank, uint32_t sector, volatile ProfileResult* result) {
    Clear(result);
    uint32_t start;
    uint32_t length;
    if (!SectorRange(bank, sector, &start, &length)) {
        return;
    }
    Statistics programmed;
    Statistics erased;
    Start(&programmed);
    Start(&erased);
    for (uint32_t address = start; address != start + length; address += 4u) {
        const uint32_t ones = BitCount(*(volatile const uint32_t*)(uintptr_t)address);
        Add(&programmed, 32u - ones);
        Add(&erased, ones);
    }
    result->vtIndex = (uint16_t)sector;
    result->vtRefPv = _u16Hclk;
    result->vtRefRv = _u8Rwait;
    result->bccIndex = (uint16_t)sector;
    result->bccRefEv = _u8Ewait;
    result->bccRefRi = (uint16_t)bank;
    StoreStatistics(&programmed, &result->vtMin, &result->vtMax, &result->vtBits, &result->vtMean,
                    &result->vtStdDev);
    StoreStatistics(&erased, &result->bccMin, &result->bccMax, &result->bccBit, &result->bccMean,
                    &result->bccStdDev);
}

static void ProfileSelected(uint32_t bank, uint32_t mask, uint32_t firstSector, uint32_t records,
                            volatile ProfileResult* table) {
    for (uint32_t bit = 0u; bit < 32u; ++bit) {
        const uint32_t sector = firstSector + bit;
        if ((mask & (1u << bit)) != 0u && sector < records) {
            ProfileSector(bank, sector, &table[sector]);
        }
    }
}

void AlgorithmMain(void) {
    FlashPrepare(PROFILING_FLASH_CONTROLLER, 0u, _u16Hclk);
    volatile ProfileResult* bank1 = &_oVBL_ValidationData[kBank0Records];
    volatile ProfileResult* bank7 = &bank1[kBank1Records];
    const uint64_t bank7Mask = _u64Bank7SelectedSectors;
    ProfileSelected(0u, _u32Bank0SelectedSectors, 0u, kBank0Records, _oVBL_ValidationData);
    ProfileSelected(1u, _u32Bank1SelectedSectors, 0u, kBank1Records, bank1);
    ProfileSelected(7u, (uint32_t)bank7Mask, 0u, kBank7Records, bank7);
    ProfileSelected(7u, (uint32_t)(bank7Mask >> 32), 32u, kBank7Records, bank7);
}
