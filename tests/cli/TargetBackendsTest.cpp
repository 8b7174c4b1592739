// The table of the kinds of target: one default, each option owned by one row and offered by tolflash, and
// the row that settings choose or the refusal of the first option of another row, in the table's order.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "TargetBackends.h"
#include "toolkit/ToolError.h"

namespace {

using tolflash::ChosenTargetBackend;
using tolflash::SettingValues;
using tolflash::TargetBackend;
using tolflash::TargetBackends;

TEST(TargetBackendsTest, OneRowIsTheDefaultAndEachOptionIsASettingOfOneRow) {
    unsigned defaults = 0;
    std::set<std::string> owned;
    for (const TargetBackend& backend : TargetBackends()) {
        EXPECT_NE(backend.open, nullptr) << backend.pName;
        std::vector<const char*> options = backend.vOptions;
        if (backend.pSelector == nullptr) {
            ++defaults;
        } else {
            EXPECT_NE(backend.pWorksOn, nullptr) << backend.pName;
            options.push_back(backend.pSelector);
        }
        for (const char* option : options) {
            EXPECT_NE(tolflash::FindSetting(option), nullptr) << option;
            EXPECT_TRUE(owned.insert(option).second) << option << " belongs to two rows";
        }
    }
    EXPECT_EQ(defaults, 1u);
}

TEST(TargetBackendsTest, SettingsChooseTheirRowOrAreRefusedAtTheFirstOptionOfAnother) {
    struct Case {
        std::map<std::string, std::string> values;
        std::string chosen;   // the row's name; empty: refused
        std::string refusal;  // the usage error's text
    };
    const std::string board = "a board behind a GDB server";
    const Case cases[] = {
        {{}, "the simulated chip", ""},
        {{{"chip", "tv5701-r4be"}, {"state", "s"}, {"fresh", "1"}, {"wait", "1"}}, "the simulated chip", ""},
        {{{"gdb", "127.0.0.1:1"}, {"core", "m3"}, {"gdb-timeout", "2"}}, board, ""},
        {{{"gdb", "127.0.0.1:1"}, {"fresh", "1"}, {"state", "s"}},
         "",
         "--state is for the simulated chip; --gdb works on a board"},
        {{{"core", "m3"}, {"gdb-timeout", "2"}},
         "",
         "--gdb-timeout is for a board behind a GDB server: give --gdb HOST:PORT"},
        {{{"chip", "tv5701-r4be"}, {"gdb-server", "openocd"}},
         "",
         "--gdb-server is for a board behind a GDB server: give --gdb HOST:PORT"},
    };
    for (const Case& c : cases) {
        SettingValues settings;
        settings.values = c.values;
        try {
            EXPECT_EQ(ChosenTargetBackend(settings).pName, c.chosen);
            EXPECT_EQ(c.refusal, "");
        } catch (const toolkit::ToolError& error) {
            EXPECT_EQ(error.Code(), toolkit::ExitCode::kUsageError);
            EXPECT_EQ(error.what(), c.refusal);
        }
    }
}

}  // namespace
