// The targets file: its boards with their settings named by their places in the file, and every refusal
// naming the file and the line.
#include <gtest/gtest.h>

#include "TargetsFile.h"
#include "toolkit/ToolError.h"

namespace {

using tolflash::ReadTargetsText;
using tolflash::SettingValues;

TEST(TargetsFileTest, ReadsEachBoardsSettingsWithTheirPlaces) {
    const auto boards = ReadTargetsText(
        "[[board]]\nname = \"left\"\ngdb = \"127.0.0.1:3333\"\ncore = \"r4be\"\n\n"
        "[[board]]\nname = \"right\"\nstate = \"r.state\"\nrange = [\"0x0-0xFF\", \"0x200-0x2FF\"]\n"
        "[board.properties]\nFlashTimeoutValue = 20\n",
        "t.toml", {});
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].sName, "left");
    EXPECT_EQ(boards[0].settings.ValueOr("gdb", ""), "127.0.0.1:3333");
    EXPECT_EQ(boards[0].settings.Label("core"), "t.toml:4: core");
    // An array becomes one text with its items joined by commas, just as the unquoted 20 below is
    // read back as the text "20".
    EXPECT_EQ(boards[1].settings.ValueOr("range", ""), "0x0-0xFF,0x200-0x2FF");
    EXPECT_EQ(boards[1].settings.properties.at("FlashTimeoutValue"), "20");
    // The name goes to `sName` and is not kept among the settings.
    EXPECT_FALSE(boards[1].settings.Has("name"));
}

TEST(TargetsFileTest, EveryRefusalNamesTheFileAndTheLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string left = "[[board]]\nname = \"left\"\nstate = \"l.state\"\n";
    const Case cases[] = {
        {"[[board]\nname = \"x\"\n", "t.toml:1: "},
        {"chip = \"tv5701-r4be\"\n", "t.toml:1: unknown key 'chip' (a targets file holds [[board]] tables)"},
        {"", "t.toml: no [[board]] table"},
        {"board = 3\n", "t.toml:1: 'board' must be an array of tables ([[board]])"},
        {left + "[[board]]\nstate = \"r.state\"\n", "t.toml:4: a [[board]] without a name"},
        {left + "[[board]]\nname = \"\"\n", "t.toml:5: 'name' takes a text that is not empty"},
        {left + "log = \"p.log\"\n", "t.toml:4: 'log' belongs to the whole run, not to a board"},
        {left + "fresh = \"yes\"\n", "t.toml:4: 'fresh' takes true or false"},
        {"[[board]]\nname = \"a\"\n[[board]]\nname = \"b\"\n",
         "t.toml:4: board 'b' would work on the default state file of the default chip of board 'a' (line "
         "2)"},
    };
    for (const Case& test : cases) {
        try {
            ReadTargetsText(test.text, "t.toml", {});
            // Records the failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "not refused:\n" << test.text;
        } catch (const toolkit::ToolError& error) {
            EXPECT_EQ(error.Code(), toolkit::ExitCode::kUsageError);
            // `rfind` with position 0 matches only at the start, so `message` is a required
            // prefix. The malformed header of the first case thus fixes just the file and line and
            // leaves the rest of the wording open.
            EXPECT_EQ(std::string(error.what()).rfind(test.message, 0), 0u) << error.what();
        }
    }
    // The settings every board shares count: one --state for two boards is one state file.
    SettingValues shared;
    shared.values["state"] = "one.state";
    EXPECT_THROW(ReadTargetsText("[[board]]\nname = \"a\"\n[[board]]\nname = \"b\"\n", "t.toml", shared),
                 toolkit::ToolError);
}

}  // namespace
