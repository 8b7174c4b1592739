#include "ImageFixture.h"

#include <gtest/gtest.h>

namespace image_test {
namespace {

// Appends numbers of a given width in the file's byte order.
class FieldWriter {
  public:
    explicit FieldWriter(bool bigEndian) : m_bBigEndian(bigEndian) {}

    void Put(uint64_t value, size_t width) {
        for (size_t index = 0; index < width; ++index) {
            const size_t shift = 8 * (m_bBigEndian ? width - 1 - index : index);
            m_sBytes += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    void Append(const std::string& bytes) { m_sBytes += bytes; }
    void PadTo(size_t size) { m_sBytes.resize(size, '\0'); }
    const std::string& Bytes() const { return m_sBytes; }

  private:
    bool m_bBigEndian;
    std::string m_sBytes;
};

}  // namespace

tolflash::ImageRequest RequestFor(const std::string& path, bool allowIncomplete) {
    tolflash::ImageRequest request;
    request.sPath = path;
    request.bAllowIncomplete = allowIncomplete;
    return request;
}

Refusal RefusalOf(const tolflash::ImageRequest& request) {
    try {
        tolflash::LoadImage(request);
    } catch (const tolflash::ToolError& error) {
        return {error.Code(), error.what()};
    }
    ADD_FAILURE() << request.sPath << " loaded";
    return {};
}

void ExpectBlocks(const tolflash::Image& image, const std::vector<tolflash::ImageBlock>& expected,
                  const std::string& what) {
    const std::vector<tolflash::ImageBlock> blocks = image.Blocks();
    ASSERT_EQ(blocks.size(), expected.size()) << what;
    for (size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_EQ(blocks[index].uiAddress, expected[index].uiAddress) << what << " block " << index;
        EXPECT_EQ(blocks[index].vBytes, expected[index].vBytes) << what << " block " << index;
    }
}

std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string ElfFile(const ElfLayout& layout, uint64_t address, const std::string& data) {
    const size_t word = layout.b64Bit ? 8 : 4;
    const size_t fileHeaderSize = layout.b64Bit ? 64 : 52;
    const size_t programHeaderSize = layout.b64Bit ? 56 : 32;
    FieldWriter out(layout.bBigEndian);
    out.Append(
        "\x7F"
        "ELF");
    out.Put(layout.b64Bit ? 2 : 1, 1);      // EI_CLASS
    out.Put(layout.bBigEndian ? 2 : 1, 1);  // EI_DATA
    out.Put(1, 1);                          // EI_VERSION
    out.PadTo(16);
    out.Put(2, 2);  // ET_EXEC
    out.Put(layout.usMachine, 2);
    out.Put(1, 4);                  // e_version
    out.Put(0, word);               // e_entry
    out.Put(fileHeaderSize, word);  // e_phoff
    out.Put(0, word);               // e_shoff
    out.Put(0, 4);                  // e_flags
    out.Put(fileHeaderSize, 2);
    out.Put(programHeaderSize, 2);
    out.Put(1, 2);  // e_phnum
    out.Put(0, 6);  // no section headers
    const uint32_t loadable = 1;
    const uint32_t readWrite = 6;
    out.Put(loadable, 4);
    if (layout.b64Bit) {
        out.Put(readWrite, 4);
    }
    out.Put(fileHeaderSize + programHeaderSize, word);  // p_offset
    out.Put(0x08000000, word);                          // p_vaddr
    out.Put(address, word);                             // p_paddr
    out.Put(data.size(), word);                         // p_filesz
    out.Put(data.size() + 8, word);                     // p_memsz
    if (!layout.b64Bit) {
        out.Put(readWrite, 4);
    }
    out.Put(4, word);  // p_align
    return out.Bytes() + data;
}

}  // namespace image_test
