// --tree DIR: the plug-in reads exactly DIR, whatever its name and whatever lies beside it, and a damaged
// tree is refused by name instead of being half-read.
#include <fstream>

#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

namespace fs = boost::filesystem;

using TolflashTreeTest = cli_test::ToolFixture;

TEST_F(TolflashTreeTest, ACopyOfTheTreeUnderAnyNameIsRead) {
    const std::string tree = CopyTree("mytree");
    const ToolRun run = Run({"program", kExamples + "blinky.hex", "--tree", tree, "--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    EXPECT_EQ(ReadBack(0, 240), ReadWholeFile(kExamples + "blinky.bin"));
}

TEST_F(TolflashTreeTest, TheChosenTreeIsReadEvenWhenAnotherLiesWhereThePlugInLooks) {
    CopyTree("tolvaric/flash");
    const std::string broken = CopyTree("a/b");
    Replace(broken, "veloBurnConfig.xml", "</", "<");
    const ToolRun run = Run({"info", "--tree", broken});
    EXPECT_EQ(run.exitCode, 3) << run.sOut;
    EXPECT_TRUE(Contains(run.sErr, "cannot be used: Error parsing tolvaric flash configuration files: "))
        << run.sErr;
    // The user's path is shown, not the one the plug-in reads the tree through.
    EXPECT_TRUE(Contains(run.sErr, broken + "/configs/veloBurnConfig.xml: Fatal Error at")) << run.sErr;
    EXPECT_FALSE(Contains(run.sErr, "tolflash-tree-")) << run.sErr;
}

TEST_F(TolflashTreeTest, ADamagedTreeIsRefusedOrWarnedAboutByName) {
    const std::string tree = CopyTree("tolvaric/flash");
    Replace(tree, "TV57_R4BE.xml", "StartAddress=\"0x00000000\" EndAddress=\"0x002FFFFF\"",
            "StartAddress=\"zzz\" EndAddress=\"0x002FFFFF\"");
    const ToolRun warned = Run({"info", "--tree", tree});
    EXPECT_EQ(warned.exitCode, 0) << warned.sErr;
    EXPECT_TRUE(Contains(warned.sErr, "tolflash: warning: configuration tree: ")) << warned.sErr;
    EXPECT_TRUE(Contains(warned.sErr, "TV57_R4BE.xml")) << warned.sErr;

    const std::string text = ReadWholeFile(tree + "/configs/TV57_R4BE.xml");
    std::ofstream(tree + "/configs/TV57_R4BE.xml", std::ios::binary | std::ios::trunc)
        << text.substr(0, text.size() / 2);
    const ToolRun refused = Run({"program", kExamples + "blinky.hex", "--tree", tree, "--fresh"});
    EXPECT_EQ(refused.exitCode, 3) << refused.sOut;
    EXPECT_TRUE(Contains(refused.sErr, "TV57_R4BE.xml")) << refused.sErr;
    EXPECT_TRUE(Contains(refused.sErr, "Fatal Error at")) << refused.sErr;
    EXPECT_FALSE(fs::exists(State()));
}

// A PLL settings file cut short would otherwise leave the PLL set up with words that no file names, and the
// load would go on as if nothing were wrong.
TEST_F(TolflashTreeTest, ADamagedPllSettingsFileFailsTheLoadBeforeTheFlashIsTouched) {
    const std::string tree = CopyTree("tolvaric/flash");
    ASSERT_EQ(Run({"program", kExamples + "blinky.hex", "--tree", tree, "--fresh"}).exitCode, 0);
    const std::string pll = CutShort(tree, "FMzPLL/160.xml", 100);
    m_directory.WriteFile("other.hex", cli_test::IntelHex({{0, 240}}));

    const ToolRun run = Run({"program", Path("other.hex"), "--tree", tree});
    EXPECT_EQ(run.exitCode, 1) << run.sErr;
    const std::string error = "Error parsing tolvaric flash configuration files: " + pll +
                              ": Fatal Error at (2, 62): unterminated comment";
    EXPECT_TRUE(Contains(run.sErr, "plug-in error: " + error)) << run.sErr;
    EXPECT_TRUE(Contains(run.sErr, "tolflash: error: ")) << run.sErr;
    EXPECT_EQ(ReadBack(0, 240), ReadWholeFile(kExamples + "blinky.bin"));
}

}  // namespace
