/*
 * Loads chip descriptions and checks both what comes out and what is refused. Shipped chips are
 * loaded by name and compared with a table, broken files go through a temporary directory and are
 * loaded by path, and variants of one small text are parsed from memory. Refusals arrive as
 * std::runtime_error, and the tests compare its text including the line it names, so adding or
 * removing a line in a test text changes the expected messages. Edited builds a variant,
 * ParseError turns the outcome into a string, and an empty string means the text was accepted.
 */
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
    // The last chip shares part number 1 with the first and differs in its device ID, 0x802BAD05
    // against 0x802AAD05, so the part number alone does not tell the chips apart.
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
        // Looking up an address the chip does not list yields 0 here, which fails the comparisons
        // below because the expected values are not zero.
        std::map<uint32_t, uint32_t> words;
        for (const sim::FixedWord& word : chip.vWords) {
            words[word.uiAddress] = word.uiValue;
        }
        EXPECT_EQ(words[0xFFFFFFF0], c.deviceId);
        EXPECT_EQ(words[0xFFFFFFC4], 10u);
        // Only the low byte is compared; the upper 24 bits of this word may hold anything.
        EXPECT_EQ(words[0xFFFFE1F0] & 0xFF, c.part);
        // The loop below indexes vFlash, so a wrong size has to end the test instead of being
        // recorded and passed over.
        ASSERT_EQ(chip.vFlash.size(), 6u);
        // Banks 0, 1 and 7 end where the device descriptions say, with their sector counts.
        const uint32_t ends[] = {0x00180000, 0x00300000, 0xF0240000};
        const size_t sectors[] = {15, 12, 16};
        // `bank` is a place in vFlash, not a bank number: place 2 holds bank 7. The end compared
        // is start plus length, the first address after the bank.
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
         "line 3: unknown core 'cortex-a9'"},
        {"name = \"x\"\ndescription = \"d\"\ncore = \"cortex-r4\"",
         "line 1: needs a 32-bit unsigned number for 'flash_controller'"},
        {"name = \"x\"\ndescription = \"d\"\ncore = \"cortex-r4\"\nflash_controller = -1",
         "line 4: needs a 32-bit unsigned number for 'flash_controller'"},
        {"name = ", ", line 1: "},
    };
    for (const auto& c : cases) {
        directory.WriteFile("broken.toml", c.text);
        try {
            sim::LoadChipDescription(path);
            // Reached only when the load did not throw. The failure is recorded and the loop goes
            // on to the next case.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("chip file " + path + ", "), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(sim::LoadChipDescription(directory.Path() + "missing.toml"), std::runtime_error);
}

// A small valid chip file of 15 lines: RAM, a register page and one bank of two sectors.
const char* const kSmallChip =
    "name = \"t\"\n"
    "description = \"d\"\n"
    "core = \"cortex-r4\"\n"
    "flash_controller = 0xFFF87000\n"
    "[[ram]]\n"
    "start = 0x08000000\n"
    "length = 0x1000\n"
    "[[registers]]\n"
    "start = 0xFFFFE000\n"
    "length = 0x2000\n"
    "[[bank]]\n"
    "bank = 0\n"
    "start = 0x00000000\n"
    "correction = 0x00400000\n"
    "sectors = [{ count = 2, length = 0x1000 }]\n";

std::string ParseError(const std::string& text) {
    try {
        sim::ParseChipDescription(text, "test.toml");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// `replaced` (a line of the small chip, or empty to append) becomes `with`.
std::string Edited(const std::string& replaced, const std::string& with) {
    std::string text = kSmallChip;
    if (replaced.empty()) {
        return text + with;
    }
    const size_t at = text.find(replaced);
    // This puts the text that was not found into the report before replace throws
    // std::out_of_range for npos.
    EXPECT_NE(at, std::string::npos) << replaced;
    return text.replace(at, replaced.size(), with);
}

TEST(ChipDescriptionTest, RefusesAreasThatCannotBeMappedWithTheirLine) {
    // The unedited text has to parse, or a refusal below could come from the base text and not
    // from the edit.
    ASSERT_EQ(ParseError(kSmallChip), "");
    const std::string bank1 = "[[bank]]\nbank = 1\ncorrection = 0x00420000\n";  // lines 16-18
    const struct {
        const char* replaced;
        std::string with;
        const char* message;
    } cases[] = {
        {"", "[[ram]]\nstart = 0x08100000\nlength = 0\n", "line 18: RAM at 0x08100000 has length 0"},
        {"", "[[registers]]\nstart = 0xF0080000\nlength = 0\n",
         "line 18: register page at 0xF0080000 has length 0"},
        {"", bank1 + "start = 0x00100000\nsectors = [{ count = 2, length = 0 }]\n",
         "line 20: a sector of bank 1 has length 0"},
        {"", bank1 + "start = 0x00100000\nsectors = [{ count = 2, length = 0x1004 }]\n",
         "line 20: a sector of bank 1 needs a length of whole 8-byte units"},
        {"", bank1 + "start = 0x00100000\nsectors = [{ count = 0, length = 0x1000 }]\n",
         "line 20: bank 1 needs 1 to 65536 sectors"},
        {"", bank1 + "start = 0x00100000\nsectors = [{ count = 65537, length = 8 }]\n",
         "line 20: bank 1 needs 1 to 65536 sectors"},
        {"", bank1 + "start = 0x00100000\nsectors = []\n", "line 16: bank 1 has no sectors"},
        {"", "[[otp]]\nbank = 0\nstart = 0xF0000000\nlength = 0\ncorrection = 0xF0040000\n",
         "line 19: OTP area of bank 0 at 0xF0000000 has length 0"},
        {"", "[[otp]]\nbank = 0\nstart = 0xF0000000\nlength = 12\ncorrection = 0xF0040000\n",
         "line 19: OTP area of bank 0 at 0xF0000000 needs a length of whole 8-byte units"},
        {"", "[[ram]]\nstart = 0xFFFFF800\nlength = 0x1000\n",
         "line 16: RAM at 0xFFFFF800 runs past the 32-bit address space"},
        {"", bank1 + "start = 0xFFFF0000\nsectors = [{ count = 2, length = 0x10000 }]\n",
         "line 20: bank 1 at 0xFFFF0000 runs past the 32-bit address space"},
        {"", bank1 + "start = 0x00001000\nsectors = [{ count = 1, length = 0x1000 }]\n",
         "line 16: bank 1 at 0x00001000 and bank 0 at 0x00000000 overlap"},
        {"",
         "[[bank]]\nbank = 1\ncorrection = 0x00001800\nstart = 0x00100000\nsectors = [{ count = 1, "
         "length = 0x1000 }]\n",
         "line 16: correction bytes of bank 1 at 0x00001800 and bank 0 at 0x00000000 overlap"},
        {"", bank1 + "start = 0x08000000\nsectors = [{ count = 1, length = 0x1000 }]\n",
         "line 16: bank 1 at 0x08000000 and RAM at 0x08000000 overlap"},
        {"", bank1 + "start = 0xFFFFF000\nsectors = [{ count = 1, length = 0x1000 }]\n",
         "line 16: bank 1 at 0xFFFFF000 and register page at 0xFFFFE000 overlap"},
        {"", bank1 + "start = 0xFFF87000\nsectors = [{ count = 1, length = 0x1000 }]\n",
         "line 16: bank 1 at 0xFFF87000 and the flash controller at 0xFFF87000 overlap"},
        {"", "[[ram]]\nstart = 0x00400800\nlength = 0x10\n",
         "line 16: RAM at 0x00400800 and correction bytes of bank 0 at 0x00400000 share a 4 KB page"},
        {"flash_controller = 0xFFF87000", "flash_controller = 0xFFF87004",
         "line 4: the flash controller at 0xFFF87004 needs a 4 KB boundary"},
        {"", "[[word]]\naddress = 0x08000FFE\nvalue = 1\n",
         "line 16: the word at 0x08000FFE lies in no RAM area or register page"},
        {"", "[[word]]\naddress = 0x00000010\nvalue = 1\n",
         "line 16: the word at 0x00000010 lies in no RAM area or register page"},
        {"", "[[text]]\naddress = 0xFFFFFFFC\nvalue = \"abcd\"\n",
         "line 16: the text at 0xFFFFFFFC lies in no RAM area or register page"},
        {"core = \"cortex-r4\"\n", "core = \"cortex-r4\"\nbig_endian = \"yes\"\n",
         "line 4: needs true or false for 'big_endian'"},
        {"", "[[ram]]\nstart = 0x08100000\n", "line 16: needs a 32-bit unsigned number for 'length'"},
        {"[[ram]]\nstart = 0x08000000\nlength = 0x1000\n", "ram = 5\n", "line 5: needs tables in 'ram'"},
        {"", "[[ram]]\nstart = 0x08100000\nlength = \n", "line 18: Error while parsing key-value pair"},
    };
    for (const auto& c : cases) {
        const std::string error = ParseError(Edited(c.replaced, c.with));
        const std::string expected = std::string("chip file test.toml, ") + c.message;
        // Only the beginning has to match, since a syntax error carries further text after the
        // part expected here. A message shorter than expected fails as well.
        EXPECT_EQ(error.compare(0, expected.size(), expected), 0) << error << "\nexpected: " << expected;
    }
}

}  // namespace
