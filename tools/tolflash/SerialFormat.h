// Where and how a board's serial number goes into its image (--serial ADDR:FORMAT): as a 32- or 64-bit
// integer of either byte order (u32le, u32be, u64le, u64be), or as text of N characters: decimal digits
// (ascii:N) or upper-case hex digits (hex:N), zero-padded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolflash {

class SerialFormat {
  public:
    // Throws a usage error "<what>: ..." for a text that is not ADDR:FORMAT of these formats, or bytes that
    // would reach past the address space.
    SerialFormat(const std::string& text, const std::string& what);

    uint32_t Address() const { return m_uiAddress; }
    // The number's bytes; a usage error when it does not fit the format.
    std::vector<uint8_t> Bytes(uint64_t number) const;

  private:
    enum class Kind { kLittle, kBig, kDecimal, kHex };

    std::string m_sWhat;
    uint32_t m_uiAddress = 0;
    Kind m_kind = Kind::kLittle;
    unsigned m_uiWidth = 4;  // bytes of an integer, characters of a text
};

}  // namespace tolflash
