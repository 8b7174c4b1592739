#include "FileBytes.h"
#include "ImageReaders.h"

namespace tolflash {

Image ReadBinaryImage(const std::string& path, uint32_t base) {
    const std::vector<char> bytes = ReadFileBytes(path);
    Image image(path);
    image.Add(base, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return image;
}

}  // namespace tolflash
