#include "image/ImageReaders.h"

namespace image {

Image ReadBinaryImage(const std::string& source, ByteView bytes, uint32_t base) {
    Image image(source);
    image.Add(base, bytes.data(), bytes.size());
    return image;
}

}  // namespace image
