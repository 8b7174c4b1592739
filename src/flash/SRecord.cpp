#include "flash/SRecord.h"

#include "flash/HexNumber.h"

namespace {

// Width of the address field in bytes, by record type; other types have no address of use.
uint32_t AddressBytes(const std::string& type) {
    if (type == "S0" || type == "S1" || type == "S5" || type == "S9") {
        return 2;
    }
    if (type == "S2" || type == "S8") {
        return 3;
    }
    if (type == "S3" || type == "S7") {
        return 4;
    }
    return 0;
}

// The characters [pos, pos + count) of `line` (fewer where it ends) read as hexadecimal; 0 without a number.
uint32_t HexField(const std::string& line, size_t pos, size_t count) {
    uint32_t value = 0;
    if (pos < line.size()) {
        ReadHexNumber(line.substr(pos, count), value);
    }
    return value;
}

}  // namespace

SRecord ParseSRecord(const std::string& line) {
    constexpr size_t kCountPos = 2;
    constexpr size_t kAddressPos = 4;
    SRecord record;
    record.sType = line.substr(0, 2);
    record.uiByteCount = HexField(line, kCountPos, 2);
    const uint32_t addressBytes = AddressBytes(record.sType);
    record.uiAddress = HexField(line, kAddressPos, 2 * addressBytes);
    const size_t dataPos = kAddressPos + 2 * addressBytes;
    const uint32_t dataBytes = record.uiByteCount > addressBytes ? record.uiByteCount - addressBytes - 1 : 0;
    if (dataPos < line.size()) {
        record.sData = line.substr(dataPos, 2 * size_t{dataBytes});
    }
    record.uiDataLength = static_cast<uint32_t>(record.sData.size() / 2);
    record.uiChecksum = HexField(line, dataPos + record.sData.size(), std::string::npos);
    return record;
}

uint8_t GetDataByte(const SRecord& record, uint32_t index) {
    if (index >= record.uiDataLength) {
        return 0;
    }
    uint32_t value = 0;
    ReadHexNumber(record.sData.substr(2 * size_t{index}, 2), value);
    return static_cast<uint8_t>(value);
}
