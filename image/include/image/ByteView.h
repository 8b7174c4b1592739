// A read-only view of bytes that someone else owns: what the image readers take, so that a file's bytes, a
// fuzzer's input or a test's vector reach them without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace image {

class ByteView {
  public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : m_pData(data), m_uiSize(size) {}
    // Not explicit: a vector is read wherever a view is asked for.
    ByteView(const std::vector<uint8_t>& bytes) : m_pData(bytes.data()), m_uiSize(bytes.size()) {}

    const uint8_t* data() const { return m_pData; }
    size_t size() const { return m_uiSize; }
    bool empty() const { return m_uiSize == 0; }
    const uint8_t* begin() const { return m_pData; }
    const uint8_t* end() const { return m_pData + m_uiSize; }
    const uint8_t& operator[](size_t index) const { return m_pData[index]; }
    // The bytes as characters, for the text formats.
    std::string_view Text() const { return {reinterpret_cast<const char*>(m_pData), m_uiSize}; }

  private:
    const uint8_t* m_pData = nullptr;
    size_t m_uiSize = 0;
};

}  // namespace image
