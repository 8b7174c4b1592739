// Motorola S-records: S0 header, S1, S2 and S3 data with 16-, 24- and 32-bit addresses, S5 and S6 counts of
// the data records before them, and S7, S8 and S9 termination (with a start address, which a flash load does
// not use). A count record may hold up to 4 bytes, as some tool chains write it. A file is whole when it ends
// with a termination record, or with a count record that agrees (srec_cat ends so an image without a start
// address); a file cut short loses both.
#include <cctype>

#include "RecordLines.h"
#include "common/TextFormat.h"
#include "image/ImageReaders.h"

namespace image {
namespace {

constexpr size_t kMostCountBytes = 4;

struct Srecord {
    char cType = 0;
    const uint8_t* pPayload = nullptr;  // the address, then the data
    size_t uiLength = 0;
};

// The address bytes of each record type; for S5 and S6 the fewest count bytes.
size_t AddressBytes(char type) {
    switch (type) {
        case '2':
        case '6':
        case '8':
            return 3;
        case '3':
        case '7':
            return 4;
        default:
            return 2;
    }
}

class SrecordReader {
  public:
    SrecordReader(const std::string& source, ByteView bytes, bool allowIncomplete)
        : m_lines(source, bytes), m_image(source), m_bAllowIncomplete(allowIncomplete) {}

    Image Read();

  private:
    Srecord Decode();
    // False for a termination record.
    bool Take(const Srecord& record);
    void TakeData(const Srecord& record);
    void CheckCount(const Srecord& record);
    void ExpectAddress(const Srecord& record) const;

    RecordLines m_lines;
    Image m_image;
    bool m_bAllowIncomplete;
    uint64_t m_uiDataRecords = 0;
    bool m_bCountedToHere = false;  // the last record was a count record that agreed
};

Image SrecordReader::Read() {
    while (m_lines.Next()) {
        if (!Take(Decode())) {
            m_lines.LeaveRest(m_image, "termination record");
            return std::move(m_image);
        }
    }
    if (!m_bCountedToHere) {
        m_lines.Incomplete(m_image, m_bAllowIncomplete,
                           "the file ends without a termination record (S7, S8 or S9) or a count record (S5, "
                           "S6), so it may be cut short");
    }
    return std::move(m_image);
}

Srecord SrecordReader::Decode() {
    m_lines.ExpectMark('S');
    const char type = m_lines.At(1);
    if (!std::isdigit(static_cast<unsigned char>(type))) {
        throw m_lines.Error(ShownCharacter(type) + " in column 2 is not a record type");
    }
    const std::vector<uint8_t>& bytes = m_lines.Bytes(2);
    if (bytes.size() < 2) {
        throw m_lines.Error("the record is too short");
    }
    const size_t counted = bytes.size() - 1;
    if (bytes[0] != counted) {
        throw m_lines.Error(
            FormatText("the count field says %u bytes, the record holds %zu", bytes[0], counted));
    }
    uint8_t sum = 0;
    for (size_t index = 0; index + 1 < bytes.size(); ++index) {
        sum = static_cast<uint8_t>(sum + bytes[index]);
    }
    const auto expected = static_cast<uint8_t>(~sum);
    if (bytes.back() != expected) {
        throw m_lines.Error(FormatText("checksum mismatch: the record has %02X, its bytes need %02X",
                                       bytes.back(), expected));
    }
    return {type, &bytes[1], bytes.size() - 2};
}

bool SrecordReader::Take(const Srecord& record) {
    m_bCountedToHere = false;
    switch (record.cType) {
        case '0':
            return true;
        case '1':
        case '2':
        case '3':
            TakeData(record);
            return true;
        case '5':
        case '6':
            CheckCount(record);
            return true;
        case '7':
        case '8':
        case '9':
            ExpectAddress(record);
            return false;
        default:
            throw m_lines.Error(FormatText("unknown record type S%c", record.cType));
    }
}

void SrecordReader::TakeData(const Srecord& record) {
    ExpectAddress(record);
    const size_t addressBytes = AddressBytes(record.cType);
    m_lines.AddData(m_image, BigEndianNumber(record.pPayload, addressBytes), record.pPayload + addressBytes,
                    record.uiLength - addressBytes);
    ++m_uiDataRecords;
}

// A count field holds the number of data records so far in as many bytes as it has, so it is compared with
// the number cut to that width.
void SrecordReader::CheckCount(const Srecord& record) {
    if (record.uiLength < AddressBytes(record.cType) || record.uiLength > kMostCountBytes) {
        throw m_lines.Error(FormatText("an S%c record holds %zu to %zu count bytes, not %zu", record.cType,
                                       AddressBytes(record.cType), kMostCountBytes, record.uiLength));
    }
    const uint64_t count = BigEndianNumber(record.pPayload, record.uiLength);
    const uint64_t width = (uint64_t{1} << (8 * record.uiLength)) - 1;
    m_bCountedToHere = count == (m_uiDataRecords & width);
    if (!m_bCountedToHere) {
        m_lines.Incomplete(m_image, m_bAllowIncomplete,
                           FormatText("the count record says %llu data records, the file has %llu before it",
                                      static_cast<unsigned long long>(count),
                                      static_cast<unsigned long long>(m_uiDataRecords)));
    }
}

void SrecordReader::ExpectAddress(const Srecord& record) const {
    if (record.uiLength < AddressBytes(record.cType)) {
        throw m_lines.Error(FormatText("an S%c record holds at least %zu address bytes, not %zu",
                                       record.cType, AddressBytes(record.cType), record.uiLength));
    }
}

}  // namespace

Image ReadSrecordImage(const std::string& source, ByteView bytes, bool allowIncomplete) {
    return SrecordReader(source, bytes, allowIncomplete).Read();
}

}  // namespace image
