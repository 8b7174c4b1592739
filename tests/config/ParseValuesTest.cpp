/*
 * Pins down the lenient number parsing for configuration text: characters that do not fit are
 * skipped instead of rejected, and null or empty text gives zero.
 */
#include <gtest/gtest.h>

#include "config/DomAccess.h"
#include "config/ParseValues.h"

namespace {

TEST(ParseHexValueTest, SkipsStrayCharactersAndKeepsTheLowThirtyTwoBits) {
    // Nine digits overflow: "0x123456789" loses its leading 1 and gives 0x23456789. A space does
    // not end the number, so "12 34" gives 0x1234.
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 0},
        {"0x", 0},
        {"0X1f", 0x1F},
        {"0x0800_0000", 0x08000000},
        {"FFFFFFF0", 0xFFFFFFF0},
        {"x10", 0x10},
        {"0x123456789", 0x23456789},
        {" 0x10", 0x010},
        {"00x10", 0x10},
        {"ghij", 0},
        {"12 34", 0x1234},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseHexValue(XmlText(text).c_str()), expected) << '"' << text << '"';
    }
    EXPECT_EQ(ParseHexValue(nullptr), 0u);
}

TEST(ParseDecimalValueTest, ReadsDigitsAroundTheFirstPointAndSkipsTheRest) {
    // Signs and exponents are not understood: "-3" gives 3, and "1e3" gives 13 because only the e
    // is dropped. In "1.2.5" the second point is skipped, giving 1.25.
    const std::pair<const char*, double> cases[] = {
        {"", 0.0},      {"80", 80.0}, {"16.5", 16.5}, {"-3", 3.0},   {"1.2.5", 1.25},
        {"79.9", 79.9}, {".5", 0.5},  {"5.", 5.0},    {"1e3", 13.0}, {"abc", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_DOUBLE_EQ(ParseDecimalValue(XmlText(text).c_str()), expected) << '"' << text << '"';
    }
    EXPECT_EQ(ParseDecimalValue(nullptr), 0.0);
}

}  // namespace
