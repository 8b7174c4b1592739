/*
 * Checks how a FlashTolvaric works out what it is attached to, with a scripted host standing in
 * for the hardware. Identification goes in steps: a raw word is reduced to a device identifier,
 * the CPU identifier and, on one core, a register bit give core type and byte order, and masked
 * register tests pick a part from m_vParts. The tests script the host's words, registers or
 * failures first, run one step, and then compare the device's members, the recorded host calls or
 * the traced lines.
 */
#include <gtest/gtest.h>

#include "CapturingLogger.h"
#include "DeviceFixture.h"
#include "config/PartIdentification.h"

using test_support::CapturingLogger;
using test_support::DeviceFixture;
using test_support::FailureText;
using test_support::ScriptedHost;

namespace {

// With bit 15 or 16 set the word is kept except for bits 3 to 7, so 0xFFFF7FFF, where bit 16 is
// set, gives 0xFFFF7F07. With both clear the result is bits 17 to 30 moved down: 0x802A0000 >> 17
// is 0x4015, and dropping the former bit 31 leaves 0x15.
TEST(DeviceIdentifierTest, BitFifteenOrSixteenKeepsTheWordWithoutBitsThreeToSeven) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x00028000, 0x00028000}, {0x802A0000, 0x00000015}, {0x000180F8, 0x00018000},
        {0x802AAD05, 0x802AAD05}, {0xFFFF7FFF, 0xFFFF7F07}, {0x7FFE0000, 0x00003FFF},
        {0x00000000, 0x00000000},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(DeviceIdentifierFromWord(raw), expected) << std::hex << raw;
    }
}

class PartIdentificationTest : public DeviceFixture {};

// The match is exact: different letter case or a trailing space gives an empty core type, not an
// error. XDSPISA has one core type for both byte orders.
TEST_F(PartIdentificationTest, CoreTypeComesFromTheExactCpuIdentifierAndByteOrder) {
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"XR4ISA", true, "R4_BigEndian"},
        {"XR4ISA", false, "R4_LittleEndian"},
        {"XM3ISA", true, "M3_BigEndian"},
        {"XM3ISA", false, "M3_LittleEndian"},
        {"XDSPISA", true, "Qa3v"},
        {"XDSPISA", false, "Qa3v"},
        {"xr4isa", true, ""},
        {"XR4ISA ", false, ""},
        {"", true, ""},
    };
    for (const auto& [cpu, bigEndian, expected] : cases) {
        EXPECT_EQ(device->CoreTypeLookup(cpu, bigEndian), expected) << cpu << " " << bigEndian;
    }
}

TEST_F(PartIdentificationTest, CoreTypeLookupTracesEntryAndResult) {
    CapturingLogger logger;
    device->CoreTypeLookup("XR4ISA", false);
    EXPECT_EQ(logger.Lines(),
              (std::vector<std::string>{"2: FlashTolvaric::CoreTypeLookup(XR4ISA, 0)",
                                        "3: FlashTolvaric::CoreTypeLookup() = R4_LittleEndian"}));
}

TEST_F(PartIdentificationTest, ByteOrderIsAskedOfTheTargetOnlyOnTheR4Core) {
    struct Case {
        const char* cpu;
        uint64_t register528;
        bool bigEndian;
        const char* coreType;
        size_t registerReads;
    };
    // Bit 9 (0x200) decides: 0xFFFFFDFF has the other 31 bits set and still means little endian.
    // The other identifiers, the unknown one included, end up big endian without a register read.
    const Case cases[] = {
        {"XR4ISA", 0x200, true, "R4_BigEndian", 1},
        {"XR4ISA", 0xFFFFFDFF, false, "R4_LittleEndian", 1},
        {"XM3ISA", 0, true, "M3_BigEndian", 0},
        {"XDSPISA", 0, true, "Qa3v", 0},
        {"xR4ISA", 0, true, "", 0},
    };
    for (const Case& c : cases) {
        ScriptedHost target;
        target.SetRegister(528, c.register528);
        FlashTolvaric identified(&target, "Target", c.cpu, "");
        // Starts from the opposite byte order, so a path that forgets to set the member fails.
        identified.m_bBigEndian = !c.bigEndian;
        IdentifyCoreType(identified);
        EXPECT_EQ(identified.m_bBigEndian, c.bigEndian) << c.cpu;
        EXPECT_EQ(identified.m_sCoreType, c.coreType) << c.cpu;
        EXPECT_EQ(target.CallCount("ReadRegister"), c.registerReads) << c.cpu;
    }
}

TEST_F(PartIdentificationTest, ByteOrderRegisterFailuresEndTheIdentification) {
    // Bit 32 is set besides bit 9. Cut to 32 bits the value would pass for a plain 0x200, so its
    // width must be checked before the bit is used.
    host.SetRegister(528, 0x100000200ull);
    EXPECT_EQ(FailureText([&] { IdentifyCoreType(*device); }),
              "Tolvaric flash support only supports 32 bit addresses");
    // The identification above made the first read, so the failure is set for the second.
    host.FailOn("ReadRegister", 2, "register unavailable");
    EXPECT_EQ(FailureText([&] { IdentifyCoreType(*device); }), "register unavailable");
}

// --- Part variant
// -----------------------------------------------------------------------------------------------

PartInfo Part(uint32_t index, const char* name, std::vector<RegisterIdEntry> tests) {
    return PartInfo{index, name, std::move(tests)};
}

TEST_F(PartIdentificationTest, FirstPartWhoseTestsAllHoldIsChosen) {
    host.WriteWord(0xFFFFE1F0, 0x00000A02);
    host.WriteWord(0xFFFFE1F4, 0x12345678);
    struct Case {
        const char* name;
        std::vector<PartInfo> parts;
        uint32_t index;
        const char* partName;
    };
    // The word at 0xFFFFE1F0 is 0x0A02: under mask 0xFF it gives 0x02, so a test for 0x01 fails
    // and one for 0x02 holds. Mask 0 holds whatever value is listed, yet a part with no tests is
    // passed over instead of matching by default.
    const Case cases[] = {
        {"second part matches",
         {Part(0, "TV5701", {{0xFFFFE1F0, 0x01, 0xFF}}), Part(1, "TV5702", {{0xFFFFE1F0, 0x02, 0xFF}})},
         1,
         "TV5702"},
        {"both match, first wins",
         {Part(0, "A", {{0xFFFFE1F0, 0x02, 0x0F}}), Part(1, "B", {{0xFFFFE1F0, 0x02, 0xFF}})},
         0,
         "A"},
        {"mask 0 always holds", {Part(0, "Any", {{0xFFFFE1F0, 0x77, 0}, {0x0, 0xFFFFFFFF, 0}})}, 0, "Any"},
        {"no tests never matches",
         {Part(0, "Empty", {}), Part(1, "Next", {{0xFFFFE1F4, 0x5678, 0xFFFF}})},
         1,
         "Next"},
        {"one failing test fails the part",
         {Part(0, "Two", {{0xFFFFE1F0, 0x02, 0xFF}, {0xFFFFE1F4, 0, 0xFF}})},
         kNoPartIndex,
         ""},
        {"no parts", {}, kNoPartIndex, ""},
        {"index from the record", {Part(5, "Five", {{0xFFFFE1F0, 0x0A02, 0xFFFF}})}, 5, "Five"},
    };
    for (const Case& c : cases) {
        device->m_vParts = c.parts;
        // Leftovers of an earlier run, which a search without a match must replace with
        // kNoPartIndex and an empty name.
        device->m_uiPartIndex = 3;
        device->m_sPartName = "stale";
        device->ParsePartInformation();
        EXPECT_EQ(device->m_uiPartIndex, c.index) << c.name;
        EXPECT_EQ(device->m_sPartName, c.partName) << c.name;
    }
}

TEST_F(PartIdentificationTest, ReadingStopsAtTheFirstMismatchAndTracesEachTest) {
    host.WriteWord(0xFFFFE1F0, 0x03);
    // The first part fails its first test, so 0xFFFFE1F8 is never read, although mask 0 would hold
    // there. The second part reads 0xFFFFE1F0 again: words are not kept between tests.
    device->m_vParts = {Part(0, "TV5701", {{0xFFFFE1F0, 0x01, 0xFF}, {0xFFFFE1F8, 0, 0}}),
                        Part(1, "TV5703", {{0xFFFFE1F0, 0x03, 0xFF}})};
    CapturingLogger logger;
    device->ParsePartInformation();
    EXPECT_EQ(host.Calls("ReadMemory"), (std::vector<std::string>{"ReadMemory(0xFFFFE1F0, 1, 0, 4)",
                                                                  "ReadMemory(0xFFFFE1F0, 1, 0, 4)"}));
    EXPECT_EQ(logger.Lines(),
              (std::vector<std::string>{
                  "2: FlashTolvaric::ParsePartInformation()",
                  "1: Current RegId info to match (address,value,mask): 0xFFFFE1F0, 0x00000001, 0x000000FF",
                  "1: Current read value from target: 0x00000003",
                  "1: Current RegId info to match (address,value,mask): 0xFFFFE1F0, 0x00000003, 0x000000FF",
                  "1: Current read value from target: 0x00000003",
                  "3: FlashTolvaric::ParsePartInformation(), m_uiPartIndex = 1, m_sPartName = TV5703",
              }));
}

TEST_F(PartIdentificationTest, FailingIdentificationReadEndsTheSearch) {
    device->m_vParts = {Part(0, "TV5701", {{0xFFFFE1F0, 0x01, 0xFF}})};
    // A failed read reaches the caller; it does not count as a mismatch that moves the search on.
    host.FailOn("ReadMemory", 1, "target not responding");
    EXPECT_EQ(FailureText([&] { device->ParsePartInformation(); }), "target not responding");
}

}  // namespace
