// --tree DIR: the plug-in reads exactly DIR, whatever its name and whatever lies beside it, and a damaged
// tree is refused by name instead of being half-read.
#include <fstream>

#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

namespace fs = boost::filesystem;

using TolflashTreeTest = cli_test::ToolFixture;

TEST_F(TolflashTreeTest, ACopyOfTheTreeUnderAnyNameIsRead) {
    // The name deliberately differs from the tolvaric/flash layout that the other tests use.
    const std::string tree = CopyTree("mytree");
    const ToolRun run = Run({"program", kExamples + "blinky.hex", "--tree", tree, "--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    EXPECT_EQ(ReadBack(0, 240), ReadWholeFile(kExamples + "blinky.bin"));
}

TEST_F(TolflashTreeTest, TheChosenTreeIsReadEvenWhenAnotherLiesWhereThePlugInLooks) {
    // This intact copy is the bait: if the plug-in read it instead of the chosen tree, info would
    // succeed and the exit code would not be 3.
    CopyTree("tolvaric/flash");
    const std::string broken = CopyTree("a/b");
    // Without its slash a closing tag becomes an opening one, so the file is no longer well-formed
    // XML.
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
    // The value is no number, but the file remains well-formed XML, so the tree can still be used
    // and info only warns.
    Replace(tree, "TV57_R4BE.xml", "StartAddress=\"0x00000000\" EndAddress=\"0x002FFFFF\"",
            "StartAddress=\"zzz\" EndAddress=\"0x002FFFFF\"");
    const ToolRun warned = Run({"info", "--tree", tree});
    EXPECT_EQ(warned.exitCode, 0) << warned.sErr;
    EXPECT_TRUE(Contains(warned.sErr, "tolflash: warning: configuration tree: ")) << warned.sErr;
    EXPECT_TRUE(Contains(warned.sErr, "TV57_R4BE.xml")) << warned.sErr;

    // The text must be read before the stream below opens the file, because opening truncates it.
    const std::string text = ReadWholeFile(tree + "/configs/TV57_R4BE.xml");
    // The temporary stream closes at the end of this statement, so the shortened file is complete
    // on disk before the next run. Cut in half, it ends with elements still open, which is a fatal
    // parse error and no longer a warning.
    std::ofstream(tree + "/configs/TV57_R4BE.xml", std::ios::binary | std::ios::trunc)
        << text.substr(0, text.size() / 2);
    const ToolRun refused = Run({"program", kExamples + "blinky.hex", "--tree", tree, "--fresh"});
    EXPECT_EQ(refused.exitCode, 3) << refused.sOut;
    EXPECT_TRUE(Contains(refused.sErr, "TV57_R4BE.xml")) << refused.sErr;
    EXPECT_TRUE(Contains(refused.sErr, "Fatal Error at")) << refused.sErr;
    EXPECT_FALSE(fs::exists(State()));
}

// Each algorithm file a load will run is looked for before the load starts: one that is missing is named and
// nothing is erased; one the settings do not call for may be missing.
TEST_F(TolflashTreeTest, AMissingAlgorithmFileIsRefusedBeforeAnythingIsErased) {
    const std::string tree = CopyTree("tolvaric/flash");
    const std::string library = tree + "/libraries/TV57FlashR4BE/";
    m_directory.WriteFile("old.hex", IntelHex({{0x0, 0x100}, {0x8000, 0x100}}));
    m_directory.WriteFile("new.hex", IntelHex({{0x40, 0x10}, {0x8040, 0x10}, {0xF0000010, 0x20}}));
    struct Case {
        const char* file;
        std::vector<std::string> options;
        int exitCode;
    };
    const Case cases[] = {
        {"progw.alg", {}, 3},
        {"erasew.alg", {}, 3},
        {"wr_pll.alg", {}, 3},
        {"fverifyw.alg", {}, 3},
        {"verifyw.alg", {"--verify-setting", "full", "--no-skip-unchanged"}, 3},
        {"blankw.alg", {"--blank-check"}, 3},
        {"otpprogw.alg", {"--otp"}, 3},
        // Without --blank-check, --otp and a comparison by signature these programs are not run.
        {"blankw.alg", {}, 0},
        {"otpprogw.alg", {}, 0},
        {"fverifyw.alg", {"--verify-setting", "full", "--no-skip-unchanged"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.options.empty() ? "" : " " + c.options.front()));
        ASSERT_EQ(Run({"program", Path("old.hex"), "--fresh"}).exitCode, 0);
        const std::string before = ReadBack(0, 0x10000);
        fs::rename(library + c.file, Path("moved.alg"));
        std::vector<std::string> arguments = {"program", Path("new.hex"), "--tree", tree};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = Run(arguments);
        fs::rename(Path("moved.alg"), library + c.file);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.sErr;
        if (c.exitCode == 3) {
            EXPECT_TRUE(Contains(run.sErr, library + c.file + ": cannot read the flash algorithm"))
                << run.sErr;
            EXPECT_TRUE(ReadBack(0, 0x10000) == before) << "the flash changed";
        }
    }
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
