// A firmware image: contiguous blocks of bytes at target addresses, kept in address order. Gaps between
// blocks are not part of the image and are never written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tolflash {

struct ImageBlock {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;

    uint64_t End() const { return uint64_t{uiAddress} + vBytes.size(); }  // one past the last byte
};

class Image {
  public:
    // `source` names the image in error messages.
    explicit Image(std::string source);

    // Adds bytes at `address` (64 bits, so that loaders can hand on what the file says); joins them to a
    // block that ends right there. Throws an input error for bytes beyond 0xFFFFFFFF or bytes that overlap
    // bytes already added.
    void Add(uint64_t address, const uint8_t* data, size_t count);

    const std::string& Source() const { return m_sSource; }
    bool Empty() const { return m_blocks.empty(); }
    uint64_t ByteCount() const;
    std::vector<ImageBlock> Blocks() const;
    // The blocks cut so that no piece is longer than `maxBytes` or crosses a multiple of it.
    std::vector<ImageBlock> Pieces(uint32_t maxBytes) const;

  private:
    std::string m_sSource;
    std::map<uint32_t, std::vector<uint8_t>> m_blocks;  // by start address
};

}  // namespace tolflash
