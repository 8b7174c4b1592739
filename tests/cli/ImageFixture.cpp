/*
 * Makes requests, files and checks for the image tests. RefusalOf loads a request and turns the
 * image error into a code and message to compare, while ExpectBlocks checks what a loaded image
 * holds. ElfFile passes its data through BytesOf to become a segment's payload. No state is kept
 * between calls.
 */
#include "ImageFixture.h"

#include <gtest/gtest.h>

namespace image_test {

image::ImageRequest RequestFor(const std::string& path, bool allowIncomplete) {
    image::ImageRequest request;
    request.sPath = path;
    request.bAllowIncomplete = allowIncomplete;
    return request;
}

Refusal RefusalOf(const image::ImageRequest& request) {
    try {
        image::LoadImage(request);
    } catch (const image::ImageError& error) {
        return {flashkit::ToolErrorOf(error).Code(), error.what()};
    }
    // ADD_FAILURE does not end the test, so the caller still gets a Refusal, with kSuccess and no
    // message.
    ADD_FAILURE() << request.sPath << " loaded";
    return {};
}

void ExpectBlocks(const image::Image& image, const std::vector<image::ImageBlock>& expected,
                  const std::string& what) {
    const std::vector<image::ImageBlock> blocks = image.Blocks();
    // A size mismatch returns here, before the loop could index past the shorter list; the calling
    // test itself goes on.
    ASSERT_EQ(blocks.size(), expected.size()) << what;
    for (size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_EQ(blocks[index].uiAddress, expected[index].uiAddress) << what << " block " << index;
        EXPECT_EQ(blocks[index].vBytes, expected[index].vBytes) << what << " block " << index;
    }
}

std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string ElfFile(const ElfLayout& layout, uint64_t address, const std::string& data) {
    test_support::ElfSegmentHeader segment;
    segment.ullOffset = test_support::ElfPayloadOffset(layout);
    segment.ullPhysical = address;
    segment.ullVirtual = 0x08000000;
    segment.ullFileSize = data.size();
    segment.ullMemorySize = data.size() + 8;
    const std::vector<uint8_t> bytes = test_support::ElfWithSegment(layout, segment, BytesOf(data));
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace image_test
