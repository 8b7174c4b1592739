/*
 * Drives the device's sector erase against a scripted host and judges it mainly by the journal of
 * host calls. Sectors are chosen in three ways: by ticked options, by address ranges, or by a
 * block given to SectorErase, which also remembers what it has erased. The helpers rebuild the
 * parameter blocks from the journalled memory writes, so ClearJournal has to come before a run
 * whose sectors are to be read alone. Range tests use SetRanges or fill m_vRanges directly; since
 * held ranges win over the option text, a new text needs an empty m_vRanges.
 */
#include <gtest/gtest.h>

#include <optional>

#include "CapturingLogger.h"
#include "FakeAlgorithms.h"
#include "flash/HexNumber.h"

using test_support::FailureText;
using test_support::FakeFlashFixture;
using test_support::kBank0Control;
using test_support::kBank1Control;
using test_support::kFakeStatus;
using Journal = std::vector<std::string>;

namespace {

constexpr const char* kStandaloneRefusal =
    "Selected erase option cannot be applied for a standalone erase operation. Please change your settings "
    "before "
    "continuing with the erase operation.";
constexpr const char* kNoCompleteRange =
    "Range mode is on, but FlashRangeAddr gives no complete address range";

using ErasedList = std::vector<std::pair<uint32_t, uint32_t>>;

class EraseTest : public FakeFlashFixture {
  protected:
    // Parameter blocks that erasew.alg received, one per run: words 1 to 8 after the status word.
    std::vector<std::vector<uint32_t>> ErasedBlocks() const {
        std::vector<std::vector<uint32_t>> blocks;
        std::vector<uint32_t> words;
        for (const std::string& entry : host.Calls("WriteMemory")) {
            // An entry reads like "WriteMemory(0x08001000, 1, 0, 4: 0x00000002)": the address is
            // the ten characters after the twelve of the call name and bracket, and the value
            // follows the last space, so this suits writes of a single word.
            const uint32_t address = static_cast<uint32_t>(std::stoul(entry.substr(12, 10), nullptr, 16));
            const uint32_t value =
                static_cast<uint32_t>(std::stoul(entry.substr(entry.rfind(' ') + 1), nullptr, 16));
            // The write to the status word marks the start of a run and is not stored itself;
            // writes before the first one belong to no block and are dropped.
            if (address == kFakeStatus) {
                blocks.emplace_back();
            } else if (!blocks.empty()) {
                blocks.back().push_back(value);
            }
        }
        return blocks;
    }
    // Sector start addresses, in the order erasew.alg erased them, and the control register each got.
    ErasedList Erased() const {
        ErasedList erased;
        for (const auto& block : ErasedBlocks()) {
            // Index 0 is the sector start and index 2 the control register; at() throws on a block
            // too short for them instead of reading past its end.
            erased.emplace_back(block.at(0), block.at(2));
        }
        return erased;
    }
    void SetRanges(const char* text) {
        host.SetOption("FlashRangeToggle", "1");
        host.SetOption("FlashRangeAddr", text);
        // IsRangeOptionEnabled is also what parses the text into m_vRanges, so this check doubles
        // as the set-up step. A fatal assertion here returns from the helper only, and the calling
        // test carries on.
        ASSERT_TRUE(device->IsRangeOptionEnabled());
    }
};

TEST_F(EraseTest, SelectedSectorsAreErasedBankByBankWithProgressAndOneLoad) {
    // Bank 1 is ticked first to show that the order of erasing does not follow the order of the
    // options. The two sectors share the progress evenly, and each is reported at the middle of
    // its half, 25 and 75.
    host.SetOption("FlashBank1Sector0", "1");
    host.SetOption("FlashBank0Sector1", "1");
    host.SetOption("FlashVerboseMode", "1");
    device->Erase(false);

    EXPECT_EQ(host.Calls("UpdateProgress"), (Journal{"UpdateProgress(25, Erasing Bank 0, Sector 1)",
                                                     "UpdateProgress(75, Erasing Bank 1, Sector 0)"}));
    EXPECT_EQ(host.Calls("Yield"), (Journal{"Yield(50)", "Yield(50)"}));
    EXPECT_EQ(host.Calls("LoadProgram"), (Journal{"LoadProgram(erasew.alg, FakeLib, /lib/)"}));
    // Between the two runs, register 527 is set back to the entry address, which spares a second
    // load of the same algorithm.
    EXPECT_EQ(host.Calls("WriteRegister"), (Journal{"WriteRegister(527, 0x08000000)"}));
    EXPECT_EQ(host.Calls("GetSymbolValue").size(), 6u);  // version, status and exit for each run
    EXPECT_EQ(ErasedBlocks(), (std::vector<std::vector<uint32_t>>{
                                  {0x8000, 0x8000, kBank0Control, 0, 80, 0, 1, 0x80},
                                  {0x10000, 0x10000, kBank1Control, 1, 80, 0, 0, 0x80},
                              }));
    EXPECT_EQ(host.Messages(), (Journal{"Erasing Flash Bank 0, Sector 1", "Erasing Flash Bank 1, Sector 0"}));
    EXPECT_EQ(host.Journal().front(), "GetProperty(FlashEraseSelection)");
    EXPECT_EQ(host.Journal().at(1), "BeginProgress(Erasing Flash)");
    EXPECT_EQ(host.Journal().back(), "EndProgress()");
    EXPECT_EQ(host.OpenProgress(), 0);
}

TEST_F(EraseTest, OnlyTheTextOneTicksASectorAndUnknownTicksAreSkipped) {
    host.SetOption("FlashBank0Sector0", "true");
    host.SetOption("FlashBank0Sector1", "01");
    host.SetOption("FlashBank0Sector-1", "1");  // the OTP area is never erased
    device->Erase(false);
    EXPECT_TRUE(Erased().empty());
    EXPECT_EQ(host.OpenProgress(), 0);
    EXPECT_EQ(host.Calls("LoadProgram").size(), 0u);
}

TEST_F(EraseTest, NecessarySectorsOnlyIsRefusedBeforeProgressOpensInSelectionModeOnly) {
    host.SetOption("FlashEraseSelection", kNecessarySectorsOnly);
    EXPECT_EQ(FailureText([&] { device->Erase(false); }), kStandaloneRefusal);
    EXPECT_EQ(host.Calls("BeginProgress").size(), 0u);

    host.ClearJournal();
    // Sector 1 runs from 0x8000 to 0xFFFF, and the range holds neither end. The erase thus opens
    // and closes the progress without a run, and FlashEraseSelection is not read in range mode.
    device->m_vRanges = {AddressRange{0x9000, 0xA000}};  // selects no sector
    device->Erase(true);
    EXPECT_TRUE(host.Calls("GetProperty").empty());
    EXPECT_EQ(host.Journal(), (Journal{"BeginProgress(Erasing Flash)", "EndProgress()"}));

    host.RemoveProperty("FlashEraseSelection");
    EXPECT_EQ(FailureText([&] { device->Erase(false); }), "Unknown property \"FlashEraseSelection\"");
}

// Without a complete range an erase in range mode would erase nothing and report success.
TEST_F(EraseTest, RangeModeWithoutACompleteRangeFailsBeforeProgressOpens) {
    for (const char* text : {"", "0x8000", "0x8000-", ",-,"}) {
        device->m_vRanges.clear();
        SetRanges(text);
        host.ClearJournal();
        EXPECT_EQ(FailureText([&] { device->Erase(true); }), kNoCompleteRange) << text;
        EXPECT_TRUE(host.Journal().empty()) << text;
        EXPECT_TRUE(device->m_vRanges.empty()) << text;
    }
}

TEST_F(EraseTest, FailingSectorEndsTheEraseAndClosesTheProgress) {
    host.SetOption("FlashBank0Sector0", "1");
    host.SetOption("FlashBank0Sector1", "1");
    int runs = 0;
    test_support::ScriptedProgram program = test_support::FakeAlgorithm();
    program.onRun = [&runs](test_support::ScriptedHost& h) -> const char* {
        // Status 1 means success, so the first sector passes and the second fails with 2, which
        // ends the erase.
        h.WriteWord(kFakeStatus, ++runs == 1 ? 1 : 2);
        return nullptr;
    };
    host.AddProgram("erasew.alg", program);
    // The erase failure is already on its way when EndProgress fails, and it is the erase failure
    // that must reach the caller. Without one, as in the next test, the EndProgress failure itself
    // is raised.
    host.FailOn("EndProgress", 1, "progress gone");  // the guard ignores it
    EXPECT_EQ(FailureText([&] { device->Erase(false); }),
              "Algorithm indicated it failed to erase bank 0, sector 1");
    EXPECT_EQ(host.OpenProgress(), 0);
    EXPECT_TRUE(host.Breakpoints().empty());
    EXPECT_EQ(runs, 2);
}

TEST_F(EraseTest, EndProgressFailureOnSuccessIsRaised) {
    host.FailOn("EndProgress", 1, "progress gone");
    EXPECT_EQ(FailureText([&] { device->Erase(false); }), "progress gone");
}

TEST_F(EraseTest, RangeModeSelectsSectorsWhoseFirstOrLastAddressLiesInARange) {
    struct Case {
        const char* text;
        ErasedList erased;
    };
    // Only the two ends of a sector are compared with a range. 0xFFFF-0x10000 holds the last
    // address of sector 1 in bank 0 and the first address of bank 1, so both sectors are erased.
    const Case cases[] = {
        {"0x8000-0x8000", {{0x8000, kBank0Control}}},
        {"0xFFFF-0x10000", {{0x8000, kBank0Control}, {0x10000, kBank1Control}}},
        {"0x9000-0xA000", {}},  // strictly inside sector 1
        {"0x0-0x1FFFF", {{0x0, kBank0Control}, {0x8000, kBank0Control}, {0x10000, kBank1Control}}},
        {"0x2000-0x1000", {}},                       // high below low holds no address
        {"+8000-+80FF", {{0x8000, kBank0Control}}},  // signed as "%x" reads them, not {0, 0}
    };
    for (const Case& c : cases) {
        device->m_vRanges.clear();
        SetRanges(c.text);
        host.ClearJournal();
        device->Erase(true);
        EXPECT_EQ(Erased(), c.erased) << c.text;
    }
}

TEST_F(EraseTest, SectorEndingPastTheAddressSpaceDoesNotWrapToLowAddresses) {
    device->m_vBanks.push_back(FlashBank{"2", "Flash", 0xFFF87200, 0xFFFFC000, 0xFFFFFFFF, 0, 0});
    // The last address is 0xFFFFC000 + 0x8000 - 1 = 0x100003FFF, which 32 bits would cut to
    // 0x3FFF.
    device->m_vSectors.push_back(FlashSector{"2", "0", "Flash", 0xFFFFC000, 0x8000, "ECC", 0, 0});
    SetRanges("0x0-0x3FFF");  // touches 0x3FFF, where the sector's end would wrap to
    device->Erase(true);
    EXPECT_EQ(Erased(), (ErasedList{{0x0, kBank0Control}}));

    // This range holds 0xFFFFFFFF but not the sector's start, so the sector is found only if its
    // end counts as the last address of the space.
    device->m_vRanges = {AddressRange{0xFFFFFFF0, 0xFFFFFFFF}};
    host.ClearJournal();
    device->Erase(true);
    EXPECT_EQ(Erased(), (ErasedList{{0xFFFFC000, 0xFFF87200}}));

    host.ClearJournal();
    // A block needs only to overlap a sector, unlike a range. A wrapped end of 0x4000 would lie
    // below the block's start, and the sector would be missed. What Erase has erased does not
    // count for SectorErase, which is why the sector is erased again.
    device->SectorErase(0xFFFFE000, 0xFFFFF000);  // inside the sector's upper half
    EXPECT_EQ(Erased(), (ErasedList{{0xFFFFC000, 0xFFF87200}}));
}

TEST_F(EraseTest, SectorEraseErasesTouchedSectorsOncePerWriteCycleWithTheirOwnBank) {
    device->SectorErase(0x7FF0, 0x10010);  // from the end of sector 0 of bank 0 into bank 1
    EXPECT_EQ(Erased(),
              (ErasedList{{0x0, kBank0Control}, {0x8000, kBank0Control}, {0x10000, kBank1Control}}));
    EXPECT_EQ(host.Calls("LoadProgram").size(), 1u);
    EXPECT_EQ(host.Calls("Yield").size() + host.Calls("BeginProgress").size(), 0u);
    EXPECT_EQ(device->m_vErasedSectors.size(), 3u);

    host.ClearJournal();
    // The same three sectors are touched again, but all are held in m_vErasedSectors, so not even
    // the algorithm is loaded.
    device->SectorErase(0x0, 0x20000);
    EXPECT_TRUE(Erased().empty());
    EXPECT_EQ(host.Calls("LoadProgram").size(), 0u);

    host.SetOption("FlashVerboseMode", "1");
    device->NotifyEvent(4);  // keeps the erase state
    device->SectorErase(0x0, 0x1);
    EXPECT_TRUE(Erased().empty());
    // Event 0 clears the list, so sector 0 can be erased again; the single message at the end
    // comes from this erase alone.
    device->NotifyEvent(0);
    device->SectorErase(0x0, 0x1);
    EXPECT_EQ(Erased(), (ErasedList{{0x0, kBank0Control}}));
    EXPECT_EQ(host.Messages(), (Journal{"Erasing Flash Bank 0, Sector 0"}));
}

TEST_F(EraseTest, SectorEraseTakesTheBlockAsHalfOpenAndCountsCorrectionAreas) {
    struct Case {
        uint32_t start;
        uint32_t end;
        ErasedList erased;
    };
    // The end address is not part of the block: 0x8000 stops short of sector 1, and 0x8001 takes
    // in its first byte. The correction addresses fit 0x00400000 + address / 8, as 0x8000 / 8 =
    // 0x1000 and 0x10000 / 8 = 0x2000.
    const Case cases[] = {
        {0x0, 0x8000, {{0x0, kBank0Control}}},  // ends exactly at sector 1
        {0x0, 0x8001, {{0x0, kBank0Control}, {0x8000, kBank0Control}}},
        {0x00401000, 0x00401004, {{0x8000, kBank0Control}}},  // sector 1's correction area
        {0x00402000, 0x00402001, {{0x10000, kBank1Control}}},
        {0x00020000, 0x00030000, {}},  // outside every bank
    };
    for (const Case& c : cases) {
        // A sector erased in an earlier case would otherwise be skipped; sector 0 appears in the
        // first two.
        device->m_vErasedSectors.clear();
        host.ClearJournal();
        device->SectorErase(c.start, c.end);
        EXPECT_EQ(Erased(), c.erased) << std::hex << c.start << "-" << c.end;
    }
}

TEST_F(EraseTest, SectorEraseFailureKeepsTheSectorsErasedBefore) {
    int runs = 0;
    test_support::ScriptedProgram program = test_support::FakeAlgorithm();
    program.onRun = [&runs](test_support::ScriptedHost& h) -> const char* {
        h.WriteWord(kFakeStatus, ++runs == 1 ? 1 : 0);
        return nullptr;
    };
    host.AddProgram("erasew.alg", program);
    // The block covers both sectors of bank 0. A sector enters m_vErasedSectors only when its run
    // has succeeded, so sector 0 is kept and sector 1 is not.
    EXPECT_EQ(FailureText([&] { device->SectorErase(0x0, 0x10000); }),
              "Algorithm indicated it failed to erase sector");
    ASSERT_EQ(device->m_vErasedSectors.size(), 1u);
    EXPECT_EQ(device->m_vErasedSectors[0].sNumber, "0");
    EXPECT_TRUE(host.Breakpoints().empty());
}

TEST_F(EraseTest, RangeTextIsReadAsPairsOfHexadecimalAddresses) {
    struct Case {
        const char* text;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    // Both '-' and ',' separate, tokens pair up in order, and a last one without a partner is
    // dropped. Low and high carry over from pair to pair: in "zz-0x40,0x50-yy", zz leaves the low
    // at its initial 0 and yy leaves the high at 0x40.
    const Case cases[] = {
        {"0x0-0x1FFFF,0x20000", {{0x0, 0x1FFFF}}},
        {"0-10-20-30", {{0x0, 0x10}, {0x20, 0x30}}},
        {"0x100--,,0x1FF", {{0x100, 0x1FF}}},                    // consecutive separators give no token
        {" 0X1a - 2B", {{0x1A, 0x2B}}},                          // blanks and an upper-case prefix
        {"zz-0x40,0x50-yy", {{0x0, 0x40}, {0x50, 0x40}}},        // no number: the value stays as it was
        {"0xFFFFF000-0x100000FFF", {{0xFFFFF000, 0xFFFFFFFF}}},  // beyond 32 bits: the end of the space
        {"", {}},
        {"+8000-+80FF", {{0x8000, 0x80FF}}},  // an optional sign, as "%x" reads it
        {" +0x1F,\t+0X2a", {{0x1F, 0x2A}}},
        {"+10-+ 20", {{0x10, 0x0}}},  // nothing may stand between the sign and the number
    };
    for (const Case& c : cases) {
        device->m_vRanges.clear();
        SetRanges(c.text);
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (const AddressRange& range : device->m_vRanges) {
            ranges.emplace_back(range.uiLow, range.uiHigh);
        }
        EXPECT_EQ(ranges, c.ranges) << c.text;
    }
}

// Range tokens are the user's numbers and take a '+' as "%x" does; S-record fields hold digits only, where a
// sign would turn a damaged line into an address or byte that the line does not hold.
TEST(HexNumberTest, OnlyARangeTokenTakesASign) {
    struct Case {
        const char* text;
        std::optional<uint32_t> signedValue;
        std::optional<uint32_t> unsignedValue;
    };
    const Case cases[] = {
        {"1F", 0x1F, 0x1F},
        {" 0x1f", 0x1F, 0x1F},
        {"+1F", 0x1F, std::nullopt},
        {"\t+0x10", 0x10, std::nullopt},
        {"+100000000", 0xFFFFFFFF, std::nullopt},  // beyond 32 bits: the end of the space
        {"+ 1", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"zz", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // 0xDEAD marks a variable that was not written: a failed read must leave it untouched,
        // which the pairs in the test above depend on.
        uint32_t signedValue = 0xDEAD;
        uint32_t unsignedValue = 0xDEAD;
        EXPECT_EQ(ReadRangeToken(c.text, signedValue), c.signedValue.has_value()) << c.text;
        EXPECT_EQ(signedValue, c.signedValue.value_or(0xDEAD)) << c.text;
        EXPECT_EQ(ReadHexNumber(c.text, unsignedValue), c.unsignedValue.has_value()) << c.text;
        EXPECT_EQ(unsignedValue, c.unsignedValue.value_or(0xDEAD)) << c.text;
    }
}

TEST_F(EraseTest, RangeOptionReadsTheTextOnlyWhileNoRangesAreHeld) {
    test_support::CapturingLogger logger;
    host.SetOption("FlashVerboseMode", "1");
    SetRanges("0x0-0xFF");
    EXPECT_EQ(host.Messages(), (Journal{"Using Range Mode with the following range(s): 0x0-0xFF"}));
    EXPECT_TRUE(logger.Contains("3: FlashTolvaric::IsRangeOptionEnabled() = 1"));

    // The changed text is not picked up, since the held range ends the lookup after
    // FlashRangeToggle.
    host.SetOption("FlashRangeAddr", "0x100-0x1FF");
    host.ClearJournal();
    EXPECT_TRUE(device->IsRangeOptionEnabled());
    EXPECT_EQ(host.Journal(), (Journal{"GetProperty(FlashRangeToggle)"}));
    ASSERT_EQ(device->m_vRanges.size(), 1u);
    EXPECT_EQ(device->m_vRanges[0].uiHigh, 0xFFu);

    device->m_vRanges.clear();
    host.SetOption("FlashRangeToggle", "0");
    EXPECT_FALSE(device->IsRangeOptionEnabled());
    EXPECT_TRUE(device->m_vRanges.empty());

    host.RemoveProperty("FlashRangeToggle");
    EXPECT_EQ(FailureText([&] { device->IsRangeOptionEnabled(); }), "Unknown property \"FlashRangeToggle\"");
    // The address text is looked up only with the toggle on and no ranges held, so both conditions
    // have to be met before its absence can be noticed.
    host.SetOption("FlashRangeToggle", "1");
    host.RemoveProperty("FlashRangeAddr");
    EXPECT_EQ(FailureText([&] { device->IsRangeOptionEnabled(); }), "Unknown property \"FlashRangeAddr\"");
}

TEST_F(EraseTest, SectorWithinGivenRangesTracesItsAnswer) {
    test_support::CapturingLogger logger;
    device->m_vRanges = {AddressRange{0x100, 0x1FF}, AddressRange{0x400, 0x4FF}};
    // Both arguments are inclusive. 0x400 is the first address of the second range, while 0x200
    // and 0x3FF miss their neighbouring ranges by one.
    EXPECT_TRUE(device->SectorWithinGivenRanges(0x300, 0x400));
    EXPECT_FALSE(device->SectorWithinGivenRanges(0x200, 0x3FF));
    EXPECT_EQ(logger.Lines(), (Journal{
                                  "2: FlashTolvaric::SectorWithinGivenRanges(0x00000300, 0x00000400)",
                                  "3: FlashTolvaric::SectorWithinGivenRanges() = true",
                                  "2: FlashTolvaric::SectorWithinGivenRanges(0x00000200, 0x000003FF)",
                                  "3: FlashTolvaric::SectorWithinGivenRanges() = false",
                              }));
}

}  // namespace
