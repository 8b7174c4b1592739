// A replacing file holds exactly what was written once committed, whatever room it was given at the start,
// and leaves the old file and no temporary file behind when it is not committed; links lead it to the file
// it replaces.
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

// A chain of links, each relative to its own directory, leads to the file replaced; the links stay. A loop
// of links is refused before anything is written.
TEST(ReplacingFileTest, AChainOfLinksIsFollowedToTheFileItLeadsTo) {
    const test_support::TempDirectory directory;
    directory.WriteFile("b/file.bin", "the old contents");
    directory.MakeDirectory("a");
    std::filesystem::create_symlink("../b/second", directory.Path() + "a/first");
    std::filesystem::create_symlink("file.bin", directory.Path() + "b/second");
    {
        hostkit::ReplacingFile file(directory.Path() + "a/first");
        file.Stream() << "new";
        file.Commit();
    }
    EXPECT_EQ(Contents(directory.Path() + "b/file.bin"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(directory.Path() + "a/first"));
    EXPECT_TRUE(std::filesystem::is_symlink(directory.Path() + "b/second"));
    EXPECT_EQ(FilesIn(directory.Path() + "b"), 2u);

    std::filesystem::create_symlink("loop", directory.Path() + "loop");
    EXPECT_THROW(hostkit::ReplacingFile(directory.Path() + "loop"), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_symlink(directory.Path() + "loop"));
    EXPECT_EQ(FilesIn(directory.Path()), 3u);
}

}  // namespace
