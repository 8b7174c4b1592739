// A dry run's result holds the banks that have work, in the order planned; its lines, JSON fields and summary
// are written from them, each bank's work in the order erase, write, blank-check.
#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "DryRunResult.h"

namespace {

using flashkit::BankWork;
using tolflash::DryRunOf;
using tolflash::DryRunResult;

// A bank's work, its sectors of 16 KiB each.
BankWork Work(const std::string& bank, const std::vector<std::string>& erased, uint64_t written,
              uint64_t blocks, const std::vector<AddressRange>& checked) {
    return BankWork{bank, erased, 16384 * erased.size(), written, blocks, checked};
}

TEST(DryRunResultTest, TheBanksWithWorkAreShownSummedUpAndListedInTheJson) {
    const DryRunResult result = DryRunOf({
        Work("0", {"0", "14"}, 80, 2, {}),
        Work("1", {}, 0, 0, {}),
        Work("7", {"3"}, 0, 0, {{0xF0200000, 0xF020FFFF}}),
    });
    EXPECT_EQ(BankLines(result),
              (std::vector<std::string>{
                  "  bank 0: erase sectors 0, 14 (32768 bytes); write 80 bytes in 2 blocks",
                  "  bank 7: erase sector 3 (16384 bytes); blank-check 0xF0200000-0xF020FFFF",
              }));
    EXPECT_EQ(
        SummaryText(result),
        "dry run: would erase 3 sectors and write 80 bytes in 2 blocks and blank-check 1 range; the target "
        "was not changed");
    const toml::table fields = JsonFields(result);
    EXPECT_EQ(fields["dryRun"].value_or(false), true);
    const toml::array banks{
        toml::table{{"bank", "0"},
                    {"erasedSectors", toml::array{"0", "14"}},
                    {"erasedBytes", 32768},
                    {"writtenBytes", 80},
                    {"blocks", 2},
                    {"checked", toml::array{}}},
        toml::table{{"bank", "7"},
                    {"erasedSectors", toml::array{"3"}},
                    {"erasedBytes", 16384},
                    {"writtenBytes", 0},
                    {"blocks", 0},
                    {"checked", toml::array{"0xF0200000-0xF020FFFF"}}},
    };
    ASSERT_NE(fields["banks"].as_array(), nullptr);
    EXPECT_EQ(*fields["banks"].as_array(), banks);
}

}  // namespace
