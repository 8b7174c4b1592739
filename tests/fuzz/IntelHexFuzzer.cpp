// Intel HEX files: the reader takes them or refuses them with an input error naming the file; what it takes
// holds the image invariants. The first byte chooses whether files that may be cut short are taken.
#include "ImageInvariants.h"
#include "image/ImageReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool allowIncomplete = size > 0 && (data[0] & 1) != 0;
    const image::ByteView bytes(data, size);
    fuzz::ReadImageChecked("fuzz.hex",
                           [&] { return image::ReadIntelHexImage("fuzz.hex", bytes, allowIncomplete); });
    return 0;
}
