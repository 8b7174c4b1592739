// Failures of reading an image: each names the file (and the record or address) concerned, and says whether
// the file itself cannot be used or the request for it is wrong (a format that its name or bytes contradict,
// a raw binary without a load address).
#pragma once

#include <stdexcept>
#include <string>

namespace image {

class ImageError : public std::runtime_error {
  public:
    enum class Kind {
        kUnusableInput,  // the file cannot be read or holds no valid image
        kBadRequest,     // what was asked of the reader does not fit the file
    };

    ImageError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind GetKind() const { return m_kind; }

  private:
    Kind m_kind;
};

inline ImageError InputError(const std::string& message) {
    return ImageError(ImageError::Kind::kUnusableInput, message);
}
inline ImageError RequestError(const std::string& message) {
    return ImageError(ImageError::Kind::kBadRequest, message);
}

}  // namespace image
