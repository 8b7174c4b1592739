#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ToolError.h"

namespace tolflash {

std::vector<char> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw InputError(path + ": cannot open the file (" + std::strerror(errno) + ")");
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw InputError(path + ": cannot read the file");
    }
    return bytes;
}

}  // namespace tolflash
