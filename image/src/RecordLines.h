// The lines of a text image of records (Intel HEX, Motorola S-record), for the readers of both formats. A
// line ends at LF; a CR before it and blanks at its end are not part of it; blank lines are skipped. A record
// is a mark, the format's own characters, then pairs of hex digits in either case. Every message names the
// file and the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/ByteView.h"
#include "image/Image.h"
#include "image/ImageError.h"

namespace image {

// A character as a message shows it: a printable one in quotes, any other by its code.
std::string ShownCharacter(char c);
// The number that `count` bytes (at most 4) spell with the most significant first.
uint32_t BigEndianNumber(const uint8_t* bytes, size_t count);

class RecordLines {
  public:
    // `source` and `bytes` must outlive the object.
    RecordLines(const std::string& source, ByteView bytes);

    // Moves to the next line that is not blank; false at the end of the file.
    bool Next();
    // The line's character at `index`; throws "the record is too short" when the line has no such character.
    char At(size_t index) const;
    // Checks that the line starts with `mark`.
    void ExpectMark(char mark) const;
    // The bytes that the hex digits from `index` to the end of the line spell (valid until the next call).
    const std::vector<uint8_t>& Bytes(size_t index);

    // "source: line: what", the line being the current one (the last one at the end of the file).
    std::string Located(const std::string& what) const;
    ImageError Error(const std::string& what) const { return InputError(Located(what)); }
    // Adds `count` bytes at `address` to `image`, refusing bytes beyond 0xFFFFFFFF by the line.
    void AddData(Image& image, uint64_t address, const uint8_t* data, size_t count) const;
    // A sign that the file may be cut short: refused, or with `allowed` kept as a warning.
    void Incomplete(Image& image, bool allowed, const std::string& what) const;
    // After the end record: whatever follows is left out, with a warning at its first line.
    void LeaveRest(Image& image, const std::string& endRecord);

  private:
    ImageError NotHexDigit(size_t index) const;

    const std::string& m_sSource;
    std::string_view m_text;
    size_t m_uiNextOffset = 0;  // where the next line starts
    size_t m_uiLineNumber = 0;
    std::string_view m_line;
    std::vector<uint8_t> m_vBytes;
};

}  // namespace image
