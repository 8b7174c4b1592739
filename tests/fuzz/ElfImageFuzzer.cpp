// ELF images for tolflash: the reader takes a 32-bit ARM file or refuses it with an input error naming the
// file; what it takes holds the image invariants, declares the file's byte order, and holds exactly the file
// bytes of the program's loadable segments.
#include "ImageInvariants.h"
#include "hostkit/ElfProgram.h"
#include "image/ImageReaders.h"

namespace {

// The image of a file the reader took is made of the segments that the one ELF reader finds in it.
void CheckAgainstProgram(const image::Image& image, image::ByteView bytes) {
    const hostkit::ElfProgram program = hostkit::ParseElfProgram(bytes.data(), bytes.size());
    uint64_t fileBytes = 0;
    for (const hostkit::ElfSegment& segment : program.vSegments) {
        fileBytes += segment.vBytes.size();
    }
    FUZZ_CHECK(image.ByteCount() == fileBytes, "the image is not the segments' file bytes");
    FUZZ_CHECK(image.DeclaredBigEndian() == program.bBigEndian, "the image lost the file's byte order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const image::ByteView bytes(data, size);
    fuzz::ReadImageChecked("fuzz.elf", [&] {
        image::Image image = image::ReadElfImage("fuzz.elf", bytes);
        CheckAgainstProgram(image, bytes);
        return image;
    });
    return 0;
}
