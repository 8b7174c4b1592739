// tolflash list and --version: what tolflash can work on and what it is made of, read without a board and
// without touching any state file.
#include <cstdio>
#include <memory>

#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::ToolRun;
using nlohmann::json;

using TolflashListTest = cli_test::ToolFixture;

// Runs list and --version and checks their answers, first as JSON and then as text. JsonOf parses
// a run's standard output and throws if that is not JSON, so the tests assert the exit code before
// they call it. Named then picks entries out of the parsed arrays, and those pointers lead back
// into the parsed document. One test damages a private copy of the configuration tree in two
// steps, so its later refusal builds on the earlier damage. The version test compares the printed
// build id with what an external tool reads from the same file.
json JsonOf(const ToolRun& run) {
    return json::parse(run.sOut);
}

// Returns the first entry whose key equals the name, or nullptr if there is none. The pointer
// leads into the list, so the parsed result must outlive it. An entry without the key makes at()
// throw, so use a key that each entry has.
const json* Named(const json& list, const char* key, const std::string& name) {
    for (const json& entry : list) {
        if (entry.at(key) == name) {
            return &entry;
        }
    }
    return nullptr;
}

TEST_F(TolflashListTest, ShippedChipsAreIdentifiedByTheTreeAndDescriptionsShowTheirPartsAndBanks) {
    const ToolRun run = cli_test::RunTolflash({"list", "--json"}, m_directory.Path());
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    const json result = JsonOf(run);
    struct ChipCase {
        const char* name;
        const char* part;
        const char* core;
        bool bigEndian;
        const char* file;
    };
    for (const ChipCase& c : {ChipCase{"tv5701-r4be", "TV5701", "Cortex-R4", true, "TV57_R4BE.xml"},
                              ChipCase{"tv5702-r4le", "TV5702", "Cortex-R4", false, "TV57_R4LE.xml"},
                              ChipCase{"tv5703-m3be", "TV5703", "Cortex-M3", true, "TV57_M3BE.xml"}}) {
        const json* chip = Named(result.at("chips"), "name", c.name);
        // An assertion instead of an expectation, because the next lines dereference the pointer.
        ASSERT_NE(chip, nullptr) << c.name;
        EXPECT_EQ(chip->at("part"), c.part) << c.name;
        EXPECT_EQ(chip->at("core"), c.core) << c.name;
        EXPECT_EQ(chip->at("bigEndian"), c.bigEndian) << c.name;
        EXPECT_EQ(chip->at("configurationFile"), c.file) << c.name;
        // 3 MiB program flash and 256 KiB data flash; the OTP areas are not counted.
        EXPECT_EQ(chip->at("flashBytes"), 0x300000 + 0x40000) << c.name;
        EXPECT_FALSE(chip->contains("problem")) << c.name;
    }
    // A chip that matches no description stays in the list, with an empty part and a reason, and
    // does not fail the run.
    const json* unknown = Named(result.at("chips"), "name", "unknown-device");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->at("part"), "");
    EXPECT_EQ(unknown->at("problem"), "no device description of the tree matches");

    const json* description = Named(result.at("descriptions"), "file", "TV57_M3BE.xml");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->at("deviceId"), "0x802AAD05");
    EXPECT_EQ(description->at("coreType"), "M3_BigEndian");
    EXPECT_EQ(description->at("library"), "TV57FlashM3BE");
    // Gathering the names in a vector checks their order and number as well as their presence.
    std::vector<std::string> parts;
    for (const json& part : description->at("parts")) {
        parts.push_back(part.at("name"));
    }
    EXPECT_EQ(parts, (std::vector<std::string>{"TV5701", "TV5702", "TV5703", "default"}));
    const json& banks = description->at("parts").at(0).at("banks");
    ASSERT_EQ(banks.size(), 3u);
    // Index 2 is the position in the list; the bank there carries the number 7, written as text.
    // Its range is inclusive: 0xF0200000 plus 0x40000 bytes ends at 0xF023FFFF.
    EXPECT_EQ(banks.at(2).at("number"), "7");
    EXPECT_EQ(banks.at(2).at("range"), "0xF0200000-0xF023FFFF");
    EXPECT_EQ(banks.at(2).at("bytes"), 0x40000);
    EXPECT_EQ(result.at("libraries").size(), 3u);
    // Whole objects are compared, so an extra key in the entry would fail this just as a wrong
    // version would.
    EXPECT_EQ(result.at("libraries").at(0), (json{{"name", "TV57FlashR4BE"}, {"version", "0x0210"}}));

    // The text says the same in lines.
    const ToolRun text = cli_test::RunTolflash({"list"}, m_directory.Path());
    ASSERT_EQ(text.exitCode, 0) << text.sErr;
    // The column spacing is part of the expectation. The size is 0x340000 bytes, or 3.25 MiB,
    // shown with one decimal as 3.2.
    EXPECT_TRUE(
        Contains(text.sOut, "  tv5703-m3be    TV5703   Cortex-M3  big-endian     3.2 MiB    TV57_M3BE.xml"))
        << text.sOut;
    EXPECT_TRUE(Contains(text.sOut,
                         "    TV5701, TV5702, TV5703, default: bank 0 Flash 1.5 MiB at 0x00000000; "
                         "bank 1 Flash 1.5 MiB at 0x00180000; bank 7 Data 256.0 KiB at 0xF0200000"))
        << text.sOut;
}

TEST_F(TolflashListTest, ADescriptionThatCannotBeReadIsNamedAndTheRestIsListed) {
    const std::string tree = CopyTree("tree");
    // Without its closing tag the file is no longer well-formed XML. The damage is done to the
    // copy, so other tests still find the shipped tree intact.
    Replace(tree, "TV57_R4LE.xml", "</Device>", "");
    const ToolRun run = cli_test::RunTolflash({"list", "--json", "--tree", tree}, m_directory.Path());
    // One unreadable description is reported inside the result; the command as a whole still
    // succeeds.
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    const json result = JsonOf(run);
    const json* broken = Named(result.at("descriptions"), "file", "TV57_R4LE.xml");
    ASSERT_NE(broken, nullptr);
    const std::string error = broken->at("error");
    EXPECT_TRUE(Contains(error, tree + "/configs/TV57_R4LE.xml: Fatal Error at")) << error;
    EXPECT_FALSE(broken->contains("parts"));
    EXPECT_EQ(Named(result.at("descriptions"), "file", "TV57_R4BE.xml")->at("parts").size(), 4u);
    // The chip the broken file describes is not identified, with the plug-in's reason in the user's path.
    const json* chip = Named(result.at("chips"), "name", "tv5702-r4le");
    ASSERT_NE(chip, nullptr);
    const std::string problem = chip->at("problem");
    EXPECT_TRUE(Contains(problem, tree + "/configs/TV57_R4LE.xml")) << problem;
    EXPECT_FALSE(Contains(problem, "tolflash-tree-")) << problem;
    EXPECT_EQ(Named(result.at("chips"), "name", "tv5701-r4be")->at("part"), "TV5701");

    // A tree whose description list cannot be read is refused.
    Replace(tree, "veloBurnConfig.xml", "</Devices>", "");
    const ToolRun refused = cli_test::RunTolflash({"list", "--tree", tree}, m_directory.Path());
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(Contains(refused.sErr, "the configuration tree " + tree + "/ cannot be used: " + tree +
                                           "/configs/veloBurnConfig.xml: Fatal Error at"))
        << refused.sErr;
    // list works on no target: the target's options are not offered.
    const ToolRun chipOption = cli_test::RunTolflash({"list", "--chip", "tv5701-r4be"}, m_directory.Path());
    EXPECT_EQ(chipOption.exitCode, 2) << chipOption.sErr;
}

// Runs the command through the shell and collects its standard output in pieces of up to 4096
// bytes until the end. If popen fails, the loop is skipped and the result is empty; pclose is then
// not called, since unique_ptr does not run its deleter on null. Standard error is not captured.
std::string Command(const std::string& command) {
    std::string output;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    for (size_t count; pipe && (count = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        output.append(buffer, count);
    }
    return output;
}

TEST_F(TolflashListTest, VersionNamesThePlugInByItsBuildIdAndTheTreesLibraries) {
    const ToolRun run = cli_test::RunTolflash({"--version"}, m_directory.Path());
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(run.sOut.rfind("tolflash 1.", 0), 0u) << run.sOut;
    const size_t at = run.sOut.find("plug-in: ");
    ASSERT_NE(at, std::string::npos) << run.sOut;
    // The label "plug-in: " is 9 characters long. The path starts right behind it and ends before
    // " (build id ", so both the label's position and its 9 characters come off the length.
    const std::string plugin = run.sOut.substr(at + 9, run.sOut.find(" (build id ", at) - at - 9);
    // The id is the one binutils reads from the file.
    const std::string notes = Command("readelf -n '" + plugin + "'");
    const size_t idAt = notes.find("Build ID: ");
    ASSERT_NE(idAt, std::string::npos) << notes;
    // "Build ID: " takes 10 characters; the id runs from there to the end of that line.
    const std::string id = notes.substr(idAt + 10, notes.find('\n', idAt) - idAt - 10);
    EXPECT_TRUE(Contains(run.sOut, plugin + " (build id " + id + ")\n")) << run.sOut;
    EXPECT_TRUE(Contains(run.sOut, "\n  library TV57FlashM3BE, version 0x0210")) << run.sOut;
}

}  // namespace
