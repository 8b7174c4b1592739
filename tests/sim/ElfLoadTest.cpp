// The algorithm loader of the simulator's host: a segment's zero-filled rest as the target sees it, and
// programs whose segments no RAM holds refused without a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElfBuilder.h"
#include "SimFixture.h"
#include "TempDirectory.h"

namespace sim_test {
namespace {

using Header = test_support::LoadedSegment;
using test_support::ElfProgramWith;

class ElfLoadTest : public SimFixture {
  protected:
    // Loads `image` through the host as directory/library/file; returns the host's answer.
    std::string LoadImage(const std::vector<uint8_t>& image) {
        directory.WriteFile("library/test.alg", std::string(image.begin(), image.end()));
        const char* error = host.LoadProgram("test.alg", "library", directory.Path().c_str());
        // The host answers success with a null pointer, which becomes an empty string here.
        return error != nullptr ? error : "";
    }

    test_support::TempDirectory directory;
};

TEST_P(ElfLoadTest, ZeroFillsTheRestOfASegmentInRam) {
    // The fill reaches to 0x08003100, past the segment's end at 0x08002108, so it shows both bytes
    // left unzeroed and zeroing that runs too far.
    WriteBytes(0x08000100, std::vector<uint8_t>(0x3000, 0xAA));
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(LoadImage(ElfProgramWith({0x54, 0x08000100, 8, 0x2008}, device.BigEndian(), data)), "");
    EXPECT_EQ(ReadBytes(0x08000100, 8), data);
    EXPECT_EQ(ReadBytes(0x08000108, 0x2000), std::vector<uint8_t>(0x2000, 0));
    EXPECT_EQ(ReadBytes(0x08002108, 4), std::vector<uint8_t>(4, 0xAA));
    uint64_t pc = 0;
    ASSERT_EQ(host.ReadRegister(sim::kProgramCounterId, &pc), nullptr);
    // The segment starts at 0x08000100, so the load takes the program counter from the entry
    // address and not from the segment.
    EXPECT_EQ(pc, 0x08000000u);
}

TEST_P(ElfLoadTest, RefusesSegmentsNoRamHoldsAndChangesNothing) {
    // A program has to be loaded first, so that the refusals below have something they could
    // wrongly replace.
    ASSERT_EQ(Load("erasew.alg"), "");
    WriteBytes(0x08000100, std::vector<uint8_t>(8, 0xAA));
    const std::string library = sim::BuiltTreeDirectory() + "libraries/" + GetParam().library + "/erasew.alg";
    const struct {
        Header header;
        const char* place;
    } cases[] = {
        {{0x54, 0x08000100, 8, 0xF0000000}, "0x08000100 (0xF0000000 bytes)"},
        {{0x54, 0x0803FFFC, 8, 8}, "0x0803FFFC (0x8 bytes)"},  // across the end of RAM
        {{0x54, 0x00001000, 8, 8}, "0x00001000 (0x8 bytes)"},  // flash
    };
    // Nothing is restored between the cases, so a change made by one refusal would also show in
    // those after it. The payload 0x55 differs from the 0xAA in RAM, which makes even a partial
    // write visible.
    for (const auto& c : cases) {
        const std::string error =
            LoadImage(ElfProgramWith(c.header, device.BigEndian(), std::vector<uint8_t>(8, 0x55)));
        EXPECT_EQ(error, "cannot load " + directory.Path() + "library/test.alg: its segment at " + c.place +
                             " lies outside the target's RAM");
        EXPECT_EQ(ReadBytes(0x08000100, 8), std::vector<uint8_t>(8, 0xAA));
        EXPECT_EQ(host.LoadedProgram(), library) << "the program loaded before stays";
        uint64_t value = 0;
        EXPECT_EQ(host.GetSymbolValue("_pstatus", &value), nullptr) << "and so do its symbols";
    }
    // These four bytes are the part of the second case's segment that RAM does hold: 0x0803FFFC
    // plus 8 crosses the end at 0x08040000. They stay zero because the segment is refused as a
    // whole.
    EXPECT_EQ(ReadBytes(0x0803FFFC, 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(ReadBytes(0x00001000, 8), std::vector<uint8_t>(8, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Cores, ElfLoadTest, ::testing::ValuesIn(kCoreCases), CaseName);

}  // namespace
}  // namespace sim_test
