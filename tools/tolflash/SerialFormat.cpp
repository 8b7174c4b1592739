#include "SerialFormat.h"

#include "common/TextFormat.h"
#include "flashkit/NumberText.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::ParseNumber;
using toolkit::UsageError;

namespace {

// The most characters a text serial takes: 20 decimal digits hold any 64-bit number.
constexpr unsigned kMostCharacters = 64;

}  // namespace

SerialFormat::SerialFormat(const std::string& text, const std::string& what) : m_sWhat(what) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        throw UsageError(what +
                         ": expected ADDR:FORMAT (u32le, u32be, u64le, u64be, ascii:N or hex:N), not '" +
                         text + "'");
    }
    m_uiAddress = static_cast<uint32_t>(ParseNumber(text.substr(0, colon), what));
    const std::string format = text.substr(colon + 1);
    struct Integer {
        const char* pName;
        Kind kind;
        unsigned width;
    };
    static const Integer integers[] = {{"u32le", Kind::kLittle, 4},
                                       {"u32be", Kind::kBig, 4},
                                       {"u64le", Kind::kLittle, 8},
                                       {"u64be", Kind::kBig, 8}};
    bool known = false;
    for (const Integer& integer : integers) {
        if (format == integer.pName) {
            m_kind = integer.kind;
            m_uiWidth = integer.width;
            known = true;
        }
    }
    for (const auto& [prefix, kind] : {std::pair{"ascii:", Kind::kDecimal}, std::pair{"hex:", Kind::kHex}}) {
        const std::string start = prefix;
        if (format.compare(0, start.size(), start) == 0) {
            m_kind = kind;
            m_uiWidth =
                static_cast<unsigned>(ParseNumber(format.substr(start.size()), what, kMostCharacters));
            known = m_uiWidth > 0;
        }
    }
    if (!known) {
        throw UsageError(what +
                         ": expected the format u32le, u32be, u64le, u64be, ascii:N or hex:N (N from 1 to " +
                         std::to_string(kMostCharacters) + "), not '" + format + "'");
    }
    if (uint64_t{m_uiAddress} + m_uiWidth - 1 > UINT32_MAX) {
        throw UsageError(what + ": the serial number would reach past the 32-bit address space");
    }
}

std::vector<uint8_t> SerialFormat::Bytes(uint64_t number) const {
    const auto tooLarge = [&] {
        return UsageError(
            FormatText("%s: the serial number %llu does not fit in %u %s", m_sWhat.c_str(),
                       static_cast<unsigned long long>(number), m_uiWidth,
                       m_kind == Kind::kLittle || m_kind == Kind::kBig ? "bytes" : "characters"));
    };
    std::vector<uint8_t> bytes(m_uiWidth);
    if (m_kind == Kind::kLittle || m_kind == Kind::kBig) {
        if (m_uiWidth < 8 && number >> (8 * m_uiWidth) != 0) {
            throw tooLarge();
        }
        for (unsigned i = 0; i < m_uiWidth; ++i) {
            const unsigned place = m_kind == Kind::kLittle ? i : m_uiWidth - 1 - i;
            bytes[place] = static_cast<uint8_t>(number >> (8 * i));
        }
        return bytes;
    }
    const unsigned base = m_kind == Kind::kDecimal ? 10 : 16;
    uint64_t rest = number;
    for (unsigned i = m_uiWidth; i-- > 0;) {
        bytes[i] = static_cast<uint8_t>("0123456789ABCDEF"[rest % base]);
        rest /= base;
    }
    if (rest != 0) {
        throw tooLarge();
    }
    return bytes;
}

}  // namespace tolflash
