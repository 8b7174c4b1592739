// Intel HEX: records of type 00 (data), 01 (end of file), 02 and 04 (extended segment and extended linear
// address: the base of the data records that follow) and 03 and 05 (start address, which a flash load does
// not use). A data record's bytes follow each other from its address on, also across a 64 KiB boundary.
#include "RecordLines.h"
#include "common/TextFormat.h"
#include "image/ImageReaders.h"

namespace image {
namespace {

constexpr size_t kFrameBytes = 5;  // length, address (2), type and checksum around the data

struct HexRecord {
    uint8_t uiType = 0;
    uint16_t usAddress = 0;
    const uint8_t* pData = nullptr;
    size_t uiLength = 0;
};

class IntelHexReader {
  public:
    IntelHexReader(const std::string& source, ByteView bytes, bool allowIncomplete)
        : m_lines(source, bytes), m_image(source), m_bAllowIncomplete(allowIncomplete) {}

    Image Read();

  private:
    HexRecord Decode();
    // False for the end-of-file record.
    bool Take(const HexRecord& record);
    void ExpectLength(const HexRecord& record, size_t length) const;

    RecordLines m_lines;
    Image m_image;
    bool m_bAllowIncomplete;
    uint64_t m_uiBase = 0;  // of the data records, from the last extended address record
};

Image IntelHexReader::Read() {
    while (m_lines.Next()) {
        if (!Take(Decode())) {
            m_lines.LeaveRest(m_image, "end-of-file record");
            return std::move(m_image);
        }
    }
    m_lines.Incomplete(m_image, m_bAllowIncomplete,
                       "the file ends without an end-of-file record, so it may be cut short");
    return std::move(m_image);
}

HexRecord IntelHexReader::Decode() {
    m_lines.ExpectMark(':');
    const std::vector<uint8_t>& bytes = m_lines.Bytes(1);
    if (bytes.size() < kFrameBytes) {
        throw m_lines.Error("the record is too short");
    }
    const size_t length = bytes.size() - kFrameBytes;
    if (bytes[0] != length) {
        throw m_lines.Error(
            FormatText("the length field says %u data bytes, the record holds %zu", bytes[0], length));
    }
    uint8_t sum = 0;
    for (const uint8_t byte : bytes) {
        sum = static_cast<uint8_t>(sum + byte);
    }
    if (sum != 0) {
        throw m_lines.Error(FormatText("checksum mismatch: the record has %02X, its bytes need %02X",
                                       bytes.back(), static_cast<uint8_t>(bytes.back() - sum)));
    }
    return {bytes[3], static_cast<uint16_t>(BigEndianNumber(&bytes[1], 2)), &bytes[4], length};
}

bool IntelHexReader::Take(const HexRecord& record) {
    switch (record.uiType) {
        case 0x00:
            m_lines.AddData(m_image, m_uiBase + record.usAddress, record.pData, record.uiLength);
            return true;
        case 0x01:
            ExpectLength(record, 0);
            return false;
        case 0x02:
            ExpectLength(record, 2);
            m_uiBase = uint64_t{BigEndianNumber(record.pData, 2)} << 4;
            return true;
        case 0x04:
            ExpectLength(record, 2);
            m_uiBase = uint64_t{BigEndianNumber(record.pData, 2)} << 16;
            return true;
        case 0x03:
        case 0x05:
            ExpectLength(record, 4);
            return true;
        default:
            throw m_lines.Error(FormatText("unknown record type %02X", record.uiType));
    }
}

void IntelHexReader::ExpectLength(const HexRecord& record, size_t length) const {
    if (record.uiLength != length) {
        throw m_lines.Error(FormatText("a type %02X record holds %zu data bytes, not %zu", record.uiType,
                                       length, record.uiLength));
    }
}

}  // namespace

Image ReadIntelHexImage(const std::string& source, ByteView bytes, bool allowIncomplete) {
    return IntelHexReader(source, bytes, allowIncomplete).Read();
}

}  // namespace image
