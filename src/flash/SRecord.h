// One line of a device's init code, a Motorola S-record. The checksum is kept but never checked.
#pragma once

#include <cstdint>
#include <string>

struct SRecord {
    std::string sType;         // "S0" to "S9"
    uint32_t uiByteCount = 0;  // count of address, data and checksum bytes
    uint32_t uiAddress = 0;
    std::string sData;  // the data digits, two per byte
    uint32_t uiDataLength = 0;
    uint32_t uiChecksum = 0;
};

SRecord ParseSRecord(const std::string& line);
// Data byte `index` of the record; 0 beyond its data or where its two digits hold no hexadecimal number.
uint8_t GetDataByte(const SRecord& record, uint32_t index);
