// Whole-file reading: the image loader reads a file once and hands a view of its bytes to the reader of its
// format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/ByteView.h"

namespace image {

class FileBytes {
  public:
    // Reads the whole file; throws an input error naming the file when it cannot be read.
    explicit FileBytes(const std::string& path);
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Valid as long as the object lives.
    ByteView View() const;

  private:
    void Read(const std::string& path);
    // Room for `capacity` bytes, the bytes read so far kept.
    void Grow(size_t capacity);

    std::unique_ptr<uint8_t[]> m_pBytes;
    size_t m_uiSize = 0;
    size_t m_uiCapacity = 0;
};

}  // namespace image
