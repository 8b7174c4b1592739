#include "flashkit/KeptBytesRecord.h"

#include <cstring>

namespace flashkit {
namespace {

constexpr char kMagic[] = "TOLKEPT\n";
constexpr size_t kMagicBytes = sizeof(kMagic) - 1;
constexpr uint32_t kVersion = 1;
constexpr size_t kChecksumBytes = 8;
constexpr size_t kLongestName = 4096;
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001B3ULL;

// FNV-1a, 64 bits, continued from `hash`.
uint64_t Fnv1a(const uint8_t* data, size_t size, uint64_t hash = kFnvOffset) {
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * kFnvPrime;
    }
    return hash;
}

void PutNumber(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    PutNumber(out, text.size(), 4);
    out.insert(out.end(), text.begin(), text.end());
}

// Reads the fields of a record in order; every read is bounded by what is left.
class Reader {
  public:
    explicit Reader(image::ByteView bytes) : m_bytes(bytes) {}

    uint64_t Number(size_t bytes, const char* what) {
        const uint8_t* at = Take(bytes, what);
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            value |= uint64_t{at[i]} << (8 * i);
        }
        return value;
    }
    std::string Text(const char* what) {
        const uint64_t length = Number(4, what);
        if (length > kLongestName) {
            throw KeptBytesRecordError(std::string("damaged: the ") + what + " is too long");
        }
        const uint8_t* at = Take(static_cast<size_t>(length), what);
        return {reinterpret_cast<const char*>(at), static_cast<size_t>(length)};
    }
    const uint8_t* Take(uint64_t count, const char* what) {
        if (count > m_bytes.size() - m_uiAt) {
            throw KeptBytesRecordError(std::string("damaged: cut short in the ") + what);
        }
        const uint8_t* at = m_bytes.data() + m_uiAt;
        m_uiAt += static_cast<size_t>(count);
        return at;
    }
    bool AtEnd() const { return m_uiAt == m_bytes.size(); }

  private:
    image::ByteView m_bytes;
    size_t m_uiAt = 0;
};

image::ImageBlock ReadRun(Reader& reader, uint64_t previousEnd) {
    image::ImageBlock run;
    run.uiAddress = static_cast<uint32_t>(reader.Number(4, "address of a run"));
    const uint64_t length = reader.Number(4, "length of a run");
    if (length == 0 || run.uiAddress < previousEnd || run.uiAddress + length > (uint64_t{1} << 32)) {
        throw KeptBytesRecordError("damaged: its runs are empty, overlap or leave the address space");
    }
    const uint8_t* bytes = reader.Take(length, "bytes of a run");
    run.vBytes.assign(bytes, bytes + length);
    return run;
}

}  // namespace

uint64_t LoadDigest(const std::vector<image::ImageBlock>& runs) {
    uint64_t hash = kFnvOffset;
    for (const image::ImageBlock& run : runs) {
        std::vector<uint8_t> header;
        PutNumber(header, run.uiAddress, 4);
        PutNumber(header, run.vBytes.size(), 4);
        hash = Fnv1a(run.vBytes.data(), run.vBytes.size(), Fnv1a(header.data(), header.size(), hash));
    }
    return hash;
}

std::vector<uint8_t> EncodeKeptBytes(const KeptBytesRecord& record) {
    std::vector<uint8_t> out(kMagic, kMagic + kMagicBytes);
    PutNumber(out, kVersion, 4);
    PutNumber(out, record.ullLoadDigest, 8);
    PutText(out, record.sTarget);
    PutText(out, record.sImage);
    PutNumber(out, record.vRuns.size(), 4);
    for (const image::ImageBlock& run : record.vRuns) {
        PutNumber(out, run.uiAddress, 4);
        PutNumber(out, run.vBytes.size(), 4);
        out.insert(out.end(), run.vBytes.begin(), run.vBytes.end());
    }
    PutNumber(out, Fnv1a(out.data(), out.size()), kChecksumBytes);
    return out;
}

KeptBytesRecord DecodeKeptBytes(image::ByteView bytes) {
    if (bytes.size() < kMagicBytes || std::memcmp(bytes.data(), kMagic, kMagicBytes) != 0) {
        throw KeptBytesRecordError("not a record of kept bytes");
    }
    if (bytes.size() < kMagicBytes + kChecksumBytes) {
        throw KeptBytesRecordError("damaged: cut short");
    }
    const size_t body = bytes.size() - kChecksumBytes;
    Reader checksum(image::ByteView(bytes.data() + body, kChecksumBytes));
    if (checksum.Number(kChecksumBytes, "checksum") != Fnv1a(bytes.data(), body)) {
        throw KeptBytesRecordError("damaged: its checksum does not match its contents");
    }
    Reader reader(image::ByteView(bytes.data(), body));
    reader.Take(kMagicBytes, "magic");
    const uint64_t version = reader.Number(4, "version");
    if (version != kVersion) {
        throw KeptBytesRecordError("format version " + std::to_string(version) +
                                   " is not one this tolflash reads");
    }
    KeptBytesRecord record;
    record.ullLoadDigest = reader.Number(8, "load digest");
    record.sTarget = reader.Text("target's name");
    record.sImage = reader.Text("image's name");
    const uint64_t count = reader.Number(4, "number of runs");
    uint64_t end = 0;
    for (uint64_t i = 0; i < count; ++i) {
        record.vRuns.push_back(ReadRun(reader, end));
        end = record.vRuns.back().End();
    }
    if (!reader.AtEnd()) {
        throw KeptBytesRecordError("damaged: bytes follow its last run");
    }
    return record;
}

}  // namespace flashkit
