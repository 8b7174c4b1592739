/*
 * Mirrors one entry of the target's result table byte for byte, so that target memory can be read
 * straight into an array of records, and stops the build when a change to the members shifts that
 * layout.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// One sector's profiling results as the target leaves them: 44 bytes, no padding.
struct ProfileRecord {
    uint16_t VTIndex;
    uint16_t VTRefPV;
    uint16_t VTMin;
    uint16_t VTMax;
    uint32_t VTBits;
    float VTMean;
    float VTStdDev;
    uint16_t BccIndex;
    uint16_t BccRefEV;
    uint16_t BccMin;
    uint16_t BccMax;
    uint32_t BccBit;
    float BccMean;
    float BccStdDev;
    // These two close the record at 40 + 2 + 2 = 44 bytes, a multiple of the 4-byte alignment, so
    // array elements follow each other without a gap.
    uint16_t VTRefRv;
    uint16_t BccRefRI;
};

static_assert(sizeof(ProfileRecord) == 44, "ProfileRecord must be 44 bytes");
static_assert(offsetof(ProfileRecord, VTRefPV) == 2 && offsetof(ProfileRecord, VTMin) == 4 &&
                  offsetof(ProfileRecord, VTMax) == 6 && offsetof(ProfileRecord, VTBits) == 8 &&
                  offsetof(ProfileRecord, VTMean) == 12 && offsetof(ProfileRecord, VTStdDev) == 16 &&
                  offsetof(ProfileRecord, BccIndex) == 20 && offsetof(ProfileRecord, BccRefEV) == 22 &&
                  offsetof(ProfileRecord, BccMin) == 24 && offsetof(ProfileRecord, BccMax) == 26 &&
                  offsetof(ProfileRecord, BccBit) == 28 && offsetof(ProfileRecord, BccMean) == 32 &&
                  offsetof(ProfileRecord, BccStdDev) == 36 && offsetof(ProfileRecord, VTRefRv) == 40 &&
                  offsetof(ProfileRecord, BccRefRI) == 42,
              "ProfileRecord field offsets must match the target's result table");
