// tolflash's command line as a user meets it: bad values of flags and options end in a usage error that names
// the option (a JSON result with --json), and the JSON result parses whatever bytes the paths in it hold.
#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ToolRun;

class TolflashCommandLineTest : public cli_test::ToolFixture {};

TEST_F(TolflashCommandLineTest, ABadFlagOrAMissingValueIsAUsageErrorNamingTheOption) {
    const std::string hex = kExamples + "blinky.hex";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"info", "--fresh=P"}, "--fresh: a flag takes no value, or true or false"},
        {{"program", hex, "--verify-only=maybe"}, "--verify-only: a flag takes no value, or true or false"},
        {{"info", "--json=abc"}, "--json: a flag takes no value, or true or false"},
        // An option that needs a value does not take the next option as its value (the runs below give
        // --json or --state next).
        {{"erase", "--crystal"}, "--crystal: expected MHZ, not the option --"},
        {{"erase", "--range", "--quiet"},
         "--range: expected LOW-HIGH, not the option --quiet (the value is missing)"},
        {{"program", hex, "--state", "--fresh"}, "--state: expected FILE, not the option --fresh"},
        {{"erase", "--set", "--dry-run"}, "--set: expected NAME=VALUE, not the option --dry-run"},
    };
    for (const Case& c : cases) {
        const ToolRun plain = Run(c.arguments);
        EXPECT_EQ(plain.exitCode, 2) << c.message << "\n" << plain.sErr;
        EXPECT_TRUE(Contains(plain.sErr, c.message)) << plain.sErr;

        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--json");
        const ToolRun json = Run(arguments);
        EXPECT_EQ(json.exitCode, 2) << c.message << "\n" << json.sErr;
        EXPECT_EQ(json.sErr, "") << c.message;
        const nlohmann::json result = nlohmann::json::parse(json.sOut);
        EXPECT_EQ(result.at("exitCode"), 2);
        EXPECT_TRUE(Contains(result.at("error").get<std::string>(), c.message)) << json.sOut;
        EXPECT_FALSE(boost::filesystem::exists(State())) << c.message << ": the state file was written";
    }
    // A flag's value that says on or off is taken.
    const ToolRun json = Run({"erase", "--json=yes", "--fresh=true", "--sectors", "0:0", "--dry-run=1"});
    EXPECT_EQ(json.exitCode, 0) << json.sOut;
    EXPECT_EQ(nlohmann::json::parse(json.sOut).at("ok"), true);
}

// Paths come from the file system as bytes: UTF-8 beyond the Basic Multilingual Plane, and bytes that are no
// UTF-8 at all (shown as U+FFFD).
TEST_F(TolflashCommandLineTest, JsonResultsParseWhateverBytesTheirPathsHold) {
    const std::string image = cli_test::ReadWholeFile(kExamples + "blinky.srec");
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"\xF0\x9F\x98\x80.srec", "\xF0\x9F\x98\x80.srec"},
        {"b\xC3\xA9\xFF\xFE.srec", "b\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD.srec"},
        {"over\xC0\xAF\xED\xA0\x80long.srec",
         "over\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDlong.srec"},
        {"tab\t\x7F\"quote\\.srec", "tab\t\x7F\"quote\\.srec"},
    };
    for (const Case& c : cases) {
        m_directory.WriteFile(c.name, image);
        const ToolRun success = Run({"program", "--fresh", "--json", Path(c.name)});
        EXPECT_EQ(success.exitCode, 0) << success.sOut;
        const nlohmann::json result = nlohmann::json::parse(success.sOut);
        EXPECT_EQ(result.at("image"), Path(c.shown));
        for (const char byte : success.sOut) {
            ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "not ASCII: " << success.sOut;
        }

        const ToolRun failure = Run({"program", "--json", Path(c.name + ".missing")});
        EXPECT_EQ(failure.exitCode, 3);
        EXPECT_EQ(nlohmann::json::parse(failure.sOut).at("error"),
                  Path(c.shown) + ".missing: no such image file");
    }
}

}  // namespace
