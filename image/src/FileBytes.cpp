#include "image/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "image/ImageError.h"

namespace image {
namespace {

constexpr size_t kChunkBytes = 1 << 16;

// Room for the whole file and the read that finds its end, so that the bytes are read in place once; a chunk
// for a pipe, which has no size.
size_t RoomFor(const std::string& path) {
    std::error_code error;
    const uintmax_t size =
        std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    return error || size == 0 ? kChunkBytes : static_cast<size_t>(size) + 1;
}

}  // namespace

FileBytes::FileBytes(const std::string& path) {
    Read(path);
}

ByteView FileBytes::View() const {
    return {m_pBytes.get(), m_uiSize};
}

// Read in chunks, not by size: a pipe has none, and a file may change while it is read. The buffer is not
// filled before the read fills it.
void FileBytes::Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw InputError(path + ": cannot open the file (" + std::strerror(errno) + ")");
    }
    Grow(RoomFor(path));
    while (file) {
        if (m_uiSize == m_uiCapacity) {
            Grow(2 * m_uiCapacity);
        }
        file.read(reinterpret_cast<char*>(m_pBytes.get() + m_uiSize),
                  static_cast<std::streamsize>(m_uiCapacity - m_uiSize));
        m_uiSize += static_cast<size_t>(file.gcount());
    }
    if (file.bad()) {
        throw InputError(path + ": cannot read the file");
    }
}

void FileBytes::Grow(size_t capacity) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[capacity]);
    if (m_uiSize != 0) {
        std::memcpy(bytes.get(), m_pBytes.get(), m_uiSize);
    }
    m_pBytes = std::move(bytes);
    m_uiCapacity = capacity;
}

}  // namespace image
