#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ToolError.h"

namespace tolflash {
namespace {

constexpr size_t kChunkBytes = 1 << 16;

// Room for the whole file and the read that finds its end, so that the bytes are read in place once; nothing
// for a pipe, which has no size.
size_t RoomFor(const std::string& path) {
    std::error_code error;
    const uintmax_t size =
        std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    return error ? 0 : static_cast<size_t>(size) + 1;
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw InputError(path + ": cannot open the file (" + std::strerror(errno) + ")");
    }
    // Read in chunks, not by size: a pipe has none, and a file may change while it is read.
    std::vector<uint8_t> bytes;
    bytes.reserve(RoomFor(path));
    while (file) {
        const size_t used = bytes.size();
        const size_t chunk = bytes.capacity() > used ? bytes.capacity() - used : kChunkBytes;
        bytes.resize(used + chunk);
        file.read(reinterpret_cast<char*>(bytes.data() + used), static_cast<std::streamsize>(chunk));
        bytes.resize(used + static_cast<size_t>(file.gcount()));
    }
    if (file.bad()) {
        throw InputError(path + ": cannot read the file");
    }
    return bytes;
}

}  // namespace tolflash
