#include "ImageLoader.h"

#include <boost/filesystem.hpp>

#include "ImageReaders.h"
#include "ToolError.h"

namespace tolflash {
namespace {

ImageFormat ChooseFormat(const ImageRequest& request) {
    if (request.format) {
        return *request.format;
    }
    const std::optional<ImageFormat> detected = DetectImageFormat(request.sPath);
    if (detected) {
        return *detected;
    }
    if (request.base) {
        return ImageFormat::kBinary;
    }
    throw InputError(request.sPath +
                     ": unknown image format; give --format, or --base ADDRESS for a raw binary image");
}

Image ReadImage(const ImageRequest& request, ImageFormat format) {
    switch (format) {
        case ImageFormat::kElf:
            return ReadElfImage(request.sPath);
        case ImageFormat::kIntelHex:
            return ReadIntelHexImage(request.sPath);
        case ImageFormat::kSrecord:
            return ReadSrecordImage(request.sPath);
        case ImageFormat::kBinary:
            break;
    }
    if (!request.base) {
        throw UsageError(request.sPath + ": a raw binary image needs --base ADDRESS");
    }
    return ReadBinaryImage(request.sPath, *request.base);
}

}  // namespace

Image LoadImage(const ImageRequest& request) {
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(request.sPath, error)) {
        throw InputError(request.sPath + ": no such image file");
    }
    Image image = ReadImage(request, ChooseFormat(request));
    if (image.Empty()) {
        throw InputError(request.sPath + ": the image holds no data");
    }
    return image;
}

}  // namespace tolflash
