// A replacing file holds exactly what was written once committed, whatever room it was given at the start,
// and leaves the old file and no temporary file behind when it is not committed.
#include "hostkit/ReplacingFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDirectory.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

size_t FilesIn(const std::string& directory) {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()));
}

TEST(ReplacingFileTest, ACommittedFileHoldsWhatWasWrittenWhateverRoomItWasGiven) {
    const test_support::TempDirectory directory;
    const std::string path = directory.Path() + "state";
    const std::string written(10000, 'x');
    for (const uint64_t room :
         {uint64_t{0}, uint64_t{1}, uint64_t{9999}, uint64_t{10000}, uint64_t{1 << 20}}) {
        directory.WriteFile("state", "the old contents");
        hostkit::ReplacingFile file(path, room);
        file.Stream() << written;
        file.Commit();
        EXPECT_EQ(Contents(path), written) << room;
        EXPECT_EQ(FilesIn(directory.Path()), 1u) << room;
    }
}

TEST(ReplacingFileTest, AFileNotCommittedLeavesTheOldOneAndNoTemporaryFile) {
    const test_support::TempDirectory directory;
    const std::string path = directory.Path() + "state";
    directory.WriteFile("state", "the old contents");
    {
        hostkit::ReplacingFile file(path, 1 << 20);
        file.Stream() << "half of it";
    }
    EXPECT_EQ(Contents(path), "the old contents");
    EXPECT_EQ(FilesIn(directory.Path()), 1u);
}

}  // namespace
