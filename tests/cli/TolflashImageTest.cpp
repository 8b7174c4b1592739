// Images as a user hands them to tolflash: a file cut short reaches the flash only when allowed, and a file
// whose format nothing tells is a usage error.
#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

class TolflashImageTest : public cli_test::ToolFixture {
  protected:
    // The first five records of the example: its first 0x50 bytes, without the end-of-file record.
    void WriteHalfImage() {
        const std::string hex = ReadWholeFile(kExamples + "blinky.hex");
        size_t end = 0;
        for (int line = 0; line < 5; ++line) {
            end = hex.find('\n', end) + 1;
        }
        m_directory.WriteFile("half.hex", hex.substr(0, end));
    }
};

TEST_F(TolflashImageTest, ImagesThatCannotBeReadAsTheyAreReachNothing) {
    WriteHalfImage();
    m_directory.WriteFile("firmware.dat", ReadWholeFile(kExamples + "blinky.bin"));
    struct Case {
        std::string image;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {Path("half.hex"), 3,
         "half.hex: 5: the file ends without an end-of-file record, so it may be cut short"},
        {Path("firmware.dat"), 2, "firmware.dat: unknown image format; give --format, or --base ADDRESS"},
        {kExamples + "blinky.bin", 2, "blinky.bin: a raw binary image needs --base ADDRESS"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run({"program", c.image, "--fresh"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, c.message)) << run.sErr;
        EXPECT_FALSE(boost::filesystem::exists(State())) << c.message << ": the state file was written";
    }
}

TEST_F(TolflashImageTest, AnImageCutShortIsProgrammedWhenAllowedAndTheWarningShown) {
    WriteHalfImage();
    const ToolRun run = Run({"program", Path("half.hex"), "--allow-incomplete", "--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    EXPECT_TRUE(Contains(run.sErr, "half.hex: 5: the file ends without an end-of-file record")) << run.sErr;
    EXPECT_EQ(ReadBack(0, 0x60),
              ReadWholeFile(kExamples + "blinky.bin").substr(0, 0x50) + std::string(0x10, '\xFF'));
}

}  // namespace
