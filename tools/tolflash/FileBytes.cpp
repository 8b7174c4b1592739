#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "ToolError.h"

namespace tolflash {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw InputError(path + ": cannot open the file (" + std::strerror(errno) + ")");
    }
    // Read in chunks, not by size: a pipe has none.
    std::vector<uint8_t> bytes;
    char chunk[1 << 16];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    }
    if (file.bad()) {
        throw InputError(path + ": cannot read the file");
    }
    return bytes;
}

}  // namespace tolflash
