#include "RecordLines.h"

#include <algorithm>
#include <array>

#include "common/TextFormat.h"

namespace image {
namespace {

std::string_view WithoutTrailingBlanks(std::string_view line) {
    const size_t last = line.find_last_not_of(" \t\r");
    return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

// Each character's value as a hex digit, -1 for any other: a table, as every character of an image passes.
constexpr std::array<int8_t, 256> HexValues() {
    std::array<int8_t, 256> values{};
    for (int8_t& value : values) {
        value = -1;
    }
    for (int8_t digit = 0; digit < 10; ++digit) {
        values['0' + digit] = digit;
    }
    for (int8_t digit = 0; digit < 6; ++digit) {
        values['A' + digit] = static_cast<int8_t>(10 + digit);
        values['a' + digit] = static_cast<int8_t>(10 + digit);
    }
    return values;
}

constexpr std::array<int8_t, 256> kHexValues = HexValues();

int HexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}

// Decodes an even number of hex digits into `bytes` without stopping at each pair; false when any character
// is no hex digit (a non-digit's value has its top bit set), for the caller to find and name it.
bool DecodeDigits(std::string_view digits, uint8_t* bytes) {
    unsigned seen = 0;
    for (size_t offset = 0; offset < digits.size(); offset += 2) {
        const auto high = static_cast<uint8_t>(HexValue(digits[offset]));
        const auto low = static_cast<uint8_t>(HexValue(digits[offset + 1]));
        seen |= high | low;
        bytes[offset / 2] = static_cast<uint8_t>((high << 4) | low);
    }
    return (seen & 0x80) == 0;
}

}  // namespace

std::string ShownCharacter(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 0x20 && code < 0x7F ? FormatText("'%c'", c) : FormatText("byte 0x%02X", code);
}

uint32_t BigEndianNumber(const uint8_t* bytes, size_t count) {
    uint32_t number = 0;
    for (size_t index = 0; index < count; ++index) {
        number = (number << 8) | bytes[index];
    }
    return number;
}

RecordLines::RecordLines(const std::string& source, ByteView bytes)
    : m_sSource(source), m_text(bytes.Text()) {}

bool RecordLines::Next() {
    while (m_uiNextOffset < m_text.size()) {
        const size_t end = std::min(m_text.find('\n', m_uiNextOffset), m_text.size());
        m_line = WithoutTrailingBlanks(m_text.substr(m_uiNextOffset, end - m_uiNextOffset));
        m_uiNextOffset = end + 1;
        ++m_uiLineNumber;
        if (!m_line.empty()) {
            return true;
        }
    }
    return false;
}

char RecordLines::At(size_t index) const {
    if (index >= m_line.size()) {
        throw Error("the record is too short");
    }
    return m_line[index];
}

void RecordLines::ExpectMark(char mark) const {
    if (m_line.front() != mark) {
        throw Error(
            FormatText("a record starts with '%c', not %s", mark, ShownCharacter(m_line.front()).c_str()));
    }
}

const std::vector<uint8_t>& RecordLines::Bytes(size_t index) {
    const std::string_view digits = m_line.substr(std::min(index, m_line.size()));
    m_vBytes.resize(digits.size() / 2);
    if (digits.size() % 2 == 0 && DecodeDigits(digits, m_vBytes.data())) {
        return m_vBytes;
    }
    for (size_t offset = 0; offset + 1 < digits.size(); offset += 2) {
        const int high = HexValue(digits[offset]);
        const int low = HexValue(digits[offset + 1]);
        if (high < 0 || low < 0) {
            throw NotHexDigit(index + offset + (high < 0 ? 0 : 1));
        }
        m_vBytes[offset / 2] = static_cast<uint8_t>((high << 4) | low);
    }
    if (digits.size() % 2 != 0) {
        throw HexValue(digits.back()) < 0 ? NotHexDigit(index + digits.size() - 1)
                                          : Error("the record has an odd number of hex digits");
    }
    return m_vBytes;
}

ImageError RecordLines::NotHexDigit(size_t index) const {
    return Error(
        FormatText("%s in column %zu is not a hex digit", ShownCharacter(m_line[index]).c_str(), index + 1));
}

std::string RecordLines::Located(const std::string& what) const {
    // An empty file still has its first line.
    return FormatText("%s: %zu: %s", m_sSource.c_str(), std::max<size_t>(m_uiLineNumber, 1), what.c_str());
}

void RecordLines::AddData(Image& image, uint64_t address, const uint8_t* data, size_t count) const {
    if (!Image::FitsAddressSpace(address, count)) {
        throw Error(FormatText("the record's data at 0x%llX runs past 0xFFFFFFFF",
                               static_cast<unsigned long long>(address)));
    }
    // Every data byte that may follow takes two hex digits of the text after this line.
    image.Add(address, data, count, std::max<size_t>(m_uiLineNumber, 1),
              (m_text.size() - std::min(m_uiNextOffset, m_text.size())) / 2);
}

void RecordLines::Incomplete(Image& image, bool allowed, const std::string& what) const {
    if (!allowed) {
        throw Error(what + "; --allow-incomplete loads it all the same");
    }
    image.AddWarning(Located(what));
}

void RecordLines::LeaveRest(Image& image, const std::string& endRecord) {
    if (Next()) {
        image.AddWarning(Located("ignoring what follows the " + endRecord));
    }
}

}  // namespace image
