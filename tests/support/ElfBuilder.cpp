#include "ElfBuilder.h"

namespace test_support {
namespace {

class FieldWriter {
  public:
    explicit FieldWriter(bool bigEndian) : m_bBigEndian(bigEndian) {}

    // Big endian emits the highest byte first: 0x1234 at width 2 shifts by 8, then 0, giving 12
    // 34; little endian gives 34 12. Bytes above `width` are dropped, and `width` must not exceed
    // 8, the size of the value.
    void Put(uint64_t value, size_t width) {
        for (size_t index = 0; index < width; ++index) {
            const size_t shift = 8 * (m_bBigEndian ? width - 1 - index : index);
            m_vBytes.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
        }
    }
    void Append(const std::vector<uint8_t>& bytes) {
        m_vBytes.insert(m_vBytes.end(), bytes.begin(), bytes.end());
    }
    void PadTo(size_t size) { m_vBytes.resize(size, 0); }
    std::vector<uint8_t>& Bytes() { return m_vBytes; }

  private:
    bool m_bBigEndian;
    std::vector<uint8_t> m_vBytes;
};

size_t FileHeaderSize(const ElfLayout& layout) {
    return layout.b64Bit ? 64 : 52;
}

size_t ProgramHeaderSize(const ElfLayout& layout) {
    return layout.b64Bit ? 56 : 32;
}

}  // namespace

// 52 + 32 = 84 for 32-bit files and 64 + 56 = 120 for 64-bit ones; this must stay equal to what
// ElfWithSegment writes ahead of the payload.
uint64_t ElfPayloadOffset(const ElfLayout& layout) {
    return FileHeaderSize(layout) + ProgramHeaderSize(layout);
}

std::vector<uint8_t> ElfWithSegment(const ElfLayout& layout, const ElfSegmentHeader& segment,
                                    const std::vector<uint8_t>& payload) {
    const size_t word = layout.b64Bit ? 8 : 4;
    FieldWriter out(layout.bBigEndian);
    out.Append({0x7F, 'E', 'L', 'F'});
    out.Put(layout.b64Bit ? 2 : 1, 1);      // EI_CLASS
    out.Put(layout.bBigEndian ? 2 : 1, 1);  // EI_DATA
    out.Put(1, 1);                          // EI_VERSION
    out.PadTo(16);
    out.Put(layout.usType, 2);
    out.Put(layout.usMachine, 2);
    out.Put(1, 4);  // e_version
    out.Put(layout.ullEntry, word);
    out.Put(FileHeaderSize(layout), word);  // e_phoff
    out.Put(0, word);                       // e_shoff: no section headers
    out.Put(0, 4);                          // e_flags
    out.Put(FileHeaderSize(layout), 2);
    out.Put(ProgramHeaderSize(layout), 2);
    out.Put(1, 2);  // e_phnum
    out.Put(0, 6);  // e_shentsize, e_shnum, e_shstrndx
    const uint32_t loadable = 1;
    const uint32_t readWriteExecute = 7;
    out.Put(loadable, 4);
    if (layout.b64Bit) {
        out.Put(readWriteExecute, 4);
    }
    out.Put(segment.ullOffset, word);
    out.Put(segment.ullVirtual, word);
    out.Put(segment.ullPhysical, word);
    out.Put(segment.ullFileSize, word);
    out.Put(segment.ullMemorySize, word);
    if (!layout.b64Bit) {
        out.Put(readWriteExecute, 4);
    }
    out.Put(4, word);  // p_align
    out.Append(payload);
    return out.Bytes();
}

std::vector<uint8_t> ElfProgramWith(const LoadedSegment& segment, bool bigEndian,
                                    const std::vector<uint8_t>& payload) {
    ElfLayout layout;
    layout.bBigEndian = bigEndian;
    return ElfWithSegment(
        layout, {segment.offset, segment.address, segment.address, segment.fileSize, segment.memorySize},
        payload);
}

}  // namespace test_support
