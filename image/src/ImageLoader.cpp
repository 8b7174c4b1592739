#include "image/ImageLoader.h"

#include <boost/filesystem.hpp>

#include "image/FileBytes.h"
#include "image/ImageError.h"
#include "image/ImageReaders.h"

namespace image {
namespace {

void CheckIsFile(const std::string& path) {
    boost::system::error_code error;
    const boost::filesystem::file_status status = boost::filesystem::status(path, error);
    if (boost::filesystem::is_directory(status)) {
        throw InputError(path + ": is a directory, not an image file");
    }
    if (!boost::filesystem::exists(status)) {
        throw InputError(path + ": no such image file");
    }
}

// A file whose format nothing tells is the same mistake as a raw binary without a base: the command line
// lacks what would tell how to read it.
ImageFormat ChooseFormat(const ImageRequest& request, ByteView bytes) {
    if (request.format) {
        return *request.format;
    }
    const std::optional<ImageFormat> detected = DetectImageFormat(request.sPath, bytes);
    if (detected) {
        return *detected;
    }
    if (request.base) {
        return ImageFormat::kBinary;
    }
    throw RequestError(request.sPath +
                       ": unknown image format; give --format, or --base ADDRESS for a raw binary image");
}

Image ReadImage(const ImageRequest& request, ByteView bytes, ImageFormat format) {
    switch (format) {
        case ImageFormat::kElf:
            return ReadElfImage(request.sPath, bytes);
        case ImageFormat::kIntelHex:
            return ReadIntelHexImage(request.sPath, bytes, request.bAllowIncomplete);
        case ImageFormat::kSrecord:
            return ReadSrecordImage(request.sPath, bytes, request.bAllowIncomplete);
        case ImageFormat::kBinary:
            break;
    }
    if (!request.base) {
        throw RequestError(request.sPath + ": a raw binary image needs --base ADDRESS");
    }
    return ReadBinaryImage(request.sPath, bytes, *request.base);
}

}  // namespace

Image LoadImage(const ImageRequest& request) {
    CheckIsFile(request.sPath);
    const FileBytes file(request.sPath);
    Image image = ReadImage(request, file.View(), ChooseFormat(request, file.View()));
    if (image.Empty()) {
        throw InputError(request.sPath + ": the image holds no data");
    }
    return image;
}

}  // namespace image
