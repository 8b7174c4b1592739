#include "sim/ChipDescription.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempDirectory.h"

namespace {

TEST(ChipDescriptionTest, ShippedChipsDescribeTheFamily) {
    struct Case {
        const char* name;
        sim::CoreType core;
        bool bigEndian;
        uint32_t deviceId;
        uint32_t part;
    };
    const Case cases[] = {
        {"tv5701-r4be", sim::CoreType::kCortexR4, true, 0x802AAD05, 1},
        {"tv5702-r4le", sim::CoreType::kCortexR4, false, 0x802AAD05, 2},
        {"tv5703-m3be", sim::CoreType::kCortexM3, true, 0x802AAD05, 3},
        {"unknown-device", sim::CoreType::kCortexR4, false, 0x802BAD05, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::ChipDescription chip = sim::LoadShippedChip(c.name);
        EXPECT_EQ(chip.sName, c.name);
        EXPECT_EQ(chip.core, c.core);
        EXPECT_EQ(chip.bBigEndian, c.bigEndian);
        std::map<uint32_t, uint32_t> words;
        for (const sim::FixedWord& word : chip.vWords) {
            words[word.uiAddress] = word.uiValue;
        }
        EXPECT_EQ(words[0xFFFFFFF0], c.deviceId);
        EXPECT_EQ(words[0xFFFFFFC4], 10u);
        EXPECT_EQ(words[0xFFFFE1F0] & 0xFF, c.part);
        ASSERT_EQ(chip.vFlash.size(), 6u);
        // Banks 0, 1 and 7 end where the device descriptions say, with their sector counts.
        const uint32_t ends[] = {0x00180000, 0x00300000, 0xF0240000};
        const size_t sectors[] = {15, 12, 16};
        for (int bank = 0; bank < 3; ++bank) {
            EXPECT_EQ(chip.vFlash[bank].uiStart + chip.vFlash[bank].uiLength, ends[bank]);
            EXPECT_EQ(chip.vFlash[bank].vSectors.size(), sectors[bank]);
        }
        EXPECT_EQ(chip.vFlash[0].vSectors[4].uiStart, 0x00020000u);
        EXPECT_EQ(chip.vFlash[0].vSectors[4].uiNumber, 4u);
    }
    EXPECT_EQ(sim::LoadShippedChip(sim::DefaultChipName()).sName, "tv5701-r4be");
}

TEST(ChipDescriptionTest, FaultsNameTheFileAndTheField) {
    test_support::TempDirectory directory;
    const std::string path = directory.Path() + "broken.toml";
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"name = \"x\"\ndescription = \"d\"\ncore = \"cortex-a9\"\nflash_controller = 0",
         "unknown core 'cortex-a9'"},
        {"name = \"x\"\ndescription = \"d\"\ncore = \"cortex-r4\"", "'flash_controller'"},
        {"name = \"x\"\ndescription = \"d\"\ncore = \"cortex-r4\"\nflash_controller = -1",
         "'flash_controller'"},
        {"name = ", "chip file"},
    };
    for (const auto& c : cases) {
        directory.WriteFile("broken.toml", c.text);
        try {
            sim::LoadChipDescription(path);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(sim::LoadChipDescription(directory.Path() + "missing.toml"), std::runtime_error);
}

}  // namespace
