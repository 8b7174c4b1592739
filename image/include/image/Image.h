// A firmware image: contiguous blocks of bytes at target addresses, kept in address order. Gaps between
// blocks are not part of the image and are never written. The image also keeps what its reader noticed
// without refusing the file (warnings) and the data byte order the file declares, where its format has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace image {

struct ImageBlock {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;

    uint64_t End() const { return uint64_t{uiAddress} + vBytes.size(); }  // one past the last byte
};

class Image {
  public:
    // `source` names the image in error messages.
    explicit Image(std::string source);

    // Whether `count` bytes from `address` on lie in the 32-bit address space: the first and the last byte
    // at 0xFFFFFFFF at most.
    static bool FitsAddressSpace(uint64_t address, size_t count);

    // Adds bytes at `address` (64 bits, so that loaders can hand on what the file says); joins them to a
    // block that ends right there. Throws an input error for bytes beyond 0xFFFFFFFF or bytes that overlap
    // bytes already added.
    // `line` names the place in the file in those errors ("app.hex: 12"); 0: the file. `following` is how
    // many bytes at most may be added after these (0: not known), so that a block that grows makes room for
    // them in few steps instead of copying itself at every doubling.
    void Add(uint64_t address, const uint8_t* data, size_t count, size_t line = 0, size_t following = 0);
    // Puts `bytes` at `address`, over the image's own bytes where it holds some there (a placeholder) and as
    // new data elsewhere; returns how many of the image's bytes were replaced. Throws as Add does for bytes
    // beyond the address space.
    uint64_t Overlay(uint32_t address, const std::vector<uint8_t>& bytes);
    // A text that names the file (and the line) and says what was taken or left out.
    void AddWarning(std::string warning);
    void DeclareBigEndian(bool bigEndian) { m_bDeclaredBigEndian = bigEndian; }

    const std::string& Source() const { return m_sSource; }
    bool Empty() const { return m_blocks.empty(); }
    uint64_t ByteCount() const;
    std::vector<ImageBlock> Blocks() const;
    // The blocks cut so that no piece is longer than `maxBytes` or crosses a multiple of it (BlockView.h).
    std::vector<ImageBlock> Pieces(uint32_t maxBytes) const;
    const std::vector<std::string>& Warnings() const { return m_vWarnings; }
    // The data byte order the file declares (ELF); empty for the formats that declare none.
    std::optional<bool> DeclaredBigEndian() const { return m_bDeclaredBigEndian; }

  private:
    std::string m_sSource;
    std::map<uint32_t, std::vector<uint8_t>> m_blocks;  // by start address
    std::vector<std::string> m_vWarnings;
    std::optional<bool> m_bDeclaredBigEndian;
};

}  // namespace image
