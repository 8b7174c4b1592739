// The configuration tree the installation carries, read as a host would have it read.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "CapturingLogger.h"
#include "DeviceFixture.h"
#include "common/Platform.h"
#include "config/XMLConfigReader.h"

using test_support::CapturingLogger;
using test_support::DeviceFixture;

namespace {

const std::string kTree = TOLVARIC_SHIPPED_TREE;
// The reader puts file names directly behind these directory strings, so both must end with a
// separator.
const std::string kConfigs = kTree + DirectoryPiece("configs");
const std::string kSchemas = kTree + DirectoryPiece("schemas");

TEST(ShippedTreeFilesTest, EveryFileValidatesAgainstItsSchemaWithoutAMessage) {
    // One reader serves the whole walk, so its diagnostics add up over the files. ParseFile
    // returns an empty text even for a file that breaks its schema, which makes the Diagnostics
    // check after the loop the real verdict on validity.
    XMLConfigReader reader(kSchemas, kConfigs);
    size_t files = 0;
    for (const auto& entry : boost::filesystem::recursive_directory_iterator(kConfigs)) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        // The iterator builds its paths by appending to kConfigs, so cutting that many characters
        // leaves the name the reader expects, with its subdirectory if it has one.
        const std::string relative = entry.path().string().substr(kConfigs.size());
        // The files directly in configs share one schema; those a directory deeper hold PLL
        // settings and have their own.
        const bool pllFile = entry.path().parent_path().filename() != "configs";
        // The device list is read without a schema, but the schema describes it too.
        ASSERT_EQ(reader.ParseFile(relative, pllFile ? "PllConfig.xsd" : "veloBurnConfig.xsd"), "")
            << relative;
        ++files;
    }
    // Without the count, a walk that found no files would pass. Adding or removing a configuration
    // file means changing this number.
    EXPECT_EQ(files, 7u);
    EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{});
}

TEST(ShippedTreeFilesTest, PllFilesHaveAnEntryForEveryCrystalFromFiveToTwentyMegahertz) {
    XMLConfigReader reader(kSchemas, kConfigs);
    for (const char* frequency : {"160", "80"}) {
        const std::string file = std::string("FMzPLL") + kPathSeparator + frequency + ".xml";
        ASSERT_EQ(reader.ParseFile(file, "PllConfig.xsd"), "");
        std::set<std::pair<uint32_t, uint32_t>> distinct;
        // Counts in tenths of a megahertz to avoid rounding and to get the exact text the files
        // use: 165 gives "16.5" and 50 gives "5.0", not "5". Entries are found by text, so the
        // ".0" matters.
        for (int tenths = 50; tenths <= 200; tenths += 5) {
            const std::string crystal = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
            uint32_t ctl1 = 0;
            uint32_t ctl2 = 0;
            EXPECT_TRUE(reader.ReadPllControl(crystal, ctl1, ctl2)) << file << " " << crystal;
            distinct.insert({ctl1, ctl2});
        }
        // From 50 to 200 in steps of 5 there are 31 crystals. As many distinct pairs means that no
        // two crystals share both control words, as a copied entry would.
        EXPECT_EQ(distinct.size(), 31u) << file;
    }
}

// --- Availability with the shipped tree
// ------------------------------------------------------------------------

struct Target {
    const char* cpuIsaName;
    // Bit 9 selects the byte order on XR4ISA. On XM3ISA it is not consulted, so that entry can
    // leave it 0 and still be big endian.
    uint64_t register528;
    bool bigEndian;
    const char* configFile;
    const char* library;
    // What the matched parts select; the default part uses 80 whatever stands here.
    const char* partFrequency;
};

class ShippedTreeTest : public DeviceFixture, public ::testing::WithParamInterface<Target> {
  protected:
    // GetParam is a static member in GoogleTest, so it can be used here although the
    // WithParamInterface base is built after DeviceFixture.
    ShippedTreeTest() : DeviceFixture("TV57 board", GetParam().cpuIsaName) {
        host.SetInstallDirectory(TOLVARIC_SHIPPED_TREE);
        host.SetBigEndian(GetParam().bigEndian);
        host.SetRegister(528, GetParam().register528);
        // Bit 15 is set and bits 3 to 7 are clear, so this word is its own device identifier.
        host.WriteWord(0xFFFFFFF0, 0x802AAD05);
    }

    void ExpectShippedLayout() const;
};

// Holds for each core type and for matched and default parts alike; what differs comes from
// GetParam. It also runs after repeated loads on one device, where the exact list sizes catch a
// load that appends to the lists of the one before. A failing ASSERT leaves only this function, so
// the calling test goes on.
void ShippedTreeTest::ExpectShippedLayout() const {
    const FlashTolvaric& d = *device;
    EXPECT_EQ(d.m_sLibrary, GetParam().library);
    EXPECT_EQ(d.m_uiLibraryVersion, 0x0210u);
    EXPECT_FALSE(d.m_bUseDAP);
    EXPECT_EQ(d.m_sPllType, "FMzPLL");
    EXPECT_EQ(d.m_vParts.size(), 3u);
    EXPECT_EQ(d.m_vInitRegisters.size(), 3u);
    EXPECT_EQ(d.m_vInitCode.size(), 4u);
    EXPECT_EQ(d.m_Ram.sType, "SRAM");
    EXPECT_EQ(d.m_Ram.uiStartAddress, 0x08000000u);
    EXPECT_EQ(d.m_Ram.uiLength, 0x00040000u);
    EXPECT_EQ(d.m_Ram.uiCorrectionStartAddress, 0x08400000u);
    EXPECT_EQ(d.m_Ram.uiCorrectionLength, 0x00008000u);
    EXPECT_EQ(d.m_usVtMinLimit, 20);
    EXPECT_EQ(d.m_fVtMeanLimit, 26.5f);
    EXPECT_EQ(d.m_usBccMinLimit, 4);
    EXPECT_EQ(d.m_fBccMeanLimit, 3.5f);

    // The tuples refer to the device's own ranges without copying them. End addresses are
    // inclusive and a correction area is an eighth of its range: program flash spans 0x300000
    // bytes, so its correction area spans 0x60000, from 0x00400000 to 0x0045FFFF.
    const std::tuple<const FlashRange&, uint32_t, uint32_t, uint32_t, uint32_t> ranges[] = {
        {d.m_ProgramFlash, 0x00000000, 0x002FFFFF, 0x00400000, 0x0045FFFF},
        {d.m_ProgramFlashOtp, 0xF0000000, 0xF0003FFF, 0xF0040000, 0xF00407FF},
        {d.m_DataFlash, 0xF0200000, 0xF023FFFF, 0xF0100000, 0xF0107FFF},
        {d.m_DataFlashOtp, 0xF000E000, 0xF000FFFF, 0xF0041C00, 0xF0041FFF},
    };
    for (const auto& [range, start, end, correctionStart, correctionEnd] : ranges) {
        EXPECT_TRUE(range.bPresent) << std::hex << start;
        EXPECT_EQ(range.uiEndAddress, end) << std::hex << start;
        EXPECT_EQ(range.uiCorrectionStartAddress, correctionStart) << std::hex << start;
        EXPECT_EQ(range.uiCorrectionEndAddress, correctionEnd) << std::hex << start;
    }

    // Must stop here on a wrong count, since the loop below indexes three banks.
    ASSERT_EQ(d.m_vBanks.size(), 3u);
    const std::tuple<const char*, const char*, uint32_t, uint32_t, uint32_t, uint32_t> banks[] = {
        {"0", "Flash", 0x00000000, 0x0017FFFF, 0x00400000, 0x0042FFFF},
        {"1", "Flash", 0x00180000, 0x002FFFFF, 0x00430000, 0x0045FFFF},
        {"7", "Data", 0xF0200000, 0xF023FFFF, 0xF0100000, 0xF0107FFF},
    };
    for (size_t i = 0; i < 3; ++i) {
        const auto& [number, type, start, end, correctionStart, correctionEnd] = banks[i];
        EXPECT_EQ(d.m_vBanks[i].sNumber, number);
        EXPECT_EQ(d.m_vBanks[i].sType, type);
        EXPECT_EQ(d.m_vBanks[i].uiControlRegister, 0xFFF87000u);
        EXPECT_EQ(d.m_vBanks[i].uiStartAddress, start);
        EXPECT_EQ(d.m_vBanks[i].uiEndAddress, end);
        EXPECT_EQ(d.m_vBanks[i].uiCorrectionStartAddress, correctionStart);
        EXPECT_EQ(d.m_vBanks[i].uiCorrectionEndAddress, correctionEnd);
    }

    // Every sector tiles its bank without gaps and has one correction byte per eight data bytes.
    ASSERT_EQ(d.m_vSectors.size(), 15u + 1 + 12 + 1 + 16 + 1);
    // For each bank, the address where its next sector has to start. Each sector moves it on by
    // its own length, so a gap, an overlap or a wrong order shows up at the next sector.
    std::map<std::string, uint32_t> next = {{"0", 0x00000000}, {"1", 0x00180000}, {"7", 0xF0200000}};
    std::map<std::string, uint32_t> bankStart = next;
    // Bank 1 shares the base of bank 0 because its offset is counted from address 0: its first
    // sector at 0x00180000 gives 0x00400000 + 0x30000 = 0x00430000. Bank 7 counts from its own
    // start instead.
    std::map<std::string, uint32_t> correctionBase = {
        {"0", 0x00400000}, {"1", 0x00400000}, {"7", 0xF0100000}};
    for (const FlashSector& s : d.m_vSectors) {
        // The OTP sectors all carry the number "-1" and lie outside the tiling, so they must not
        // advance next.
        if (s.sNumber == "-1") {
            EXPECT_EQ(s.sType, "Otp");
            EXPECT_EQ(s.uiLength, 0x2000u);
            EXPECT_EQ(s.uiCorrectionLength, 0x400u);
            continue;
        }
        EXPECT_EQ(s.sType, "Flash");
        EXPECT_EQ(s.uiStartAddress, next[s.sBank]) << s.sBank << "/" << s.sNumber;
        const uint32_t offset = s.sBank == "7" ? s.uiStartAddress - bankStart["7"] : s.uiStartAddress;
        EXPECT_EQ(s.uiCorrectionStartAddress, correctionBase[s.sBank] + offset / 8)
            << s.sBank << "/" << s.sNumber;
        EXPECT_EQ(s.uiCorrectionLength, s.uiLength / 8);
        next[s.sBank] += s.uiLength;
    }
    // One past each bank's inclusive end, so the sectors fill their banks completely.
    EXPECT_EQ(next["0"], 0x00180000u);
    EXPECT_EQ(next["1"], 0x00300000u);
    EXPECT_EQ(next["7"], 0xF0240000u);
    // Sector size changes between these two entries, from 0x8000 to 0x20000 bytes.
    EXPECT_EQ(d.m_vSectors[3].uiLength, 0x8000u);
    EXPECT_EQ(d.m_vSectors[4].uiLength, 0x20000u);
    // The OTP sectors follow the sectors of each bank in the list: 15 of bank 0 put the first at
    // index 15, 12 of bank 1 the next at 28, and 16 of bank 7 the last at 45.
    EXPECT_EQ(d.m_vSectors[15].uiStartAddress, 0xF0000000u);
    EXPECT_EQ(d.m_vSectors[28].uiStartAddress, 0xF0002000u);
    EXPECT_EQ(d.m_vSectors[28].uiCorrectionStartAddress, 0xF0040400u);
    EXPECT_EQ(d.m_vSectors[45].uiStartAddress, 0xF000E000u);
    EXPECT_EQ(d.m_vSectors[45].uiCorrectionStartAddress, 0xF0041C00u);
}

TEST_P(ShippedTreeTest, MatchingPartMakesTheDeviceAvailable) {
    // 0xA503 shows that the upper bits of the part register do not count towards the match. The
    // same device is loaded three times, so each part must also replace what the previous one
    // left.
    const std::tuple<uint32_t, const char*, uint32_t> parts[] = {
        {0x01, "TV5701", 0}, {0x02, "TV5702", 1}, {0xA503, "TV5703", 2}};
    for (const auto& [partRegister, name, index] : parts) {
        host.WriteWord(0xFFFFE1F0, partRegister);
        EXPECT_TRUE(device->FlashAvailable()) << name;
        EXPECT_EQ(device->m_sConfigFile, GetParam().configFile);
        EXPECT_EQ(device->m_sPartName, name);
        EXPECT_EQ(device->m_uiPartIndex, index);
        EXPECT_EQ(device->m_sPllFrequency, GetParam().partFrequency);
        ExpectShippedLayout();
    }
    EXPECT_TRUE(host.ReportedErrors().empty());
    EXPECT_EQ(device->m_bBigEndian, GetParam().bigEndian);
}

TEST_P(ShippedTreeTest, OtherPartNumberUsesTheDefaultPart) {
    // No shipped part has this number. The device stays available with the default part, whose
    // frequency is 80 even on the cores where the matched parts use 160.
    host.WriteWord(0xFFFFE1F0, 0x09);
    CapturingLogger logger;
    EXPECT_TRUE(device->FlashAvailable());
    EXPECT_EQ(device->m_uiPartIndex, kNoPartIndex);
    EXPECT_EQ(device->m_sPartName, "");
    EXPECT_EQ(device->m_sPllFrequency, "80");
    EXPECT_EQ(device->m_uiPllFrequency, 80u);
    ExpectShippedLayout();
    EXPECT_TRUE(logger.Contains("1: Name of Part to use: default"));
    EXPECT_TRUE(logger.Contains(std::string("1: Configuration XML file to use: ") + GetParam().configFile));
}

TEST_P(ShippedTreeTest, RepeatedLoadsGiveTheSameDescription) {
    host.WriteWord(0xFFFFE1F0, 0x02);
    device->FlashAvailable();
    // A second load that added to the lists would leave six parts instead of three.
    device->FlashAvailable();
    ExpectShippedLayout();
}

TEST_P(ShippedTreeTest, UnknownDeviceIsUnavailable) {
    // Bit 15 is set here too, so the changed word is the identifier, and no shipped description
    // lists it. An unlisted device is an ordinary answer: no error is reported to the host.
    host.WriteWord(0xFFFFFFF0, 0x802AAE05);
    EXPECT_FALSE(device->FlashAvailable());
    EXPECT_EQ(device->m_sConfigFile, "");
    EXPECT_TRUE(host.ReportedErrors().empty());
}

TEST_P(ShippedTreeTest, PllSettingsOfThePartAreFoundForTheCrystal) {
    host.WriteWord(0xFFFFE1F0, 0x01);
    device->FlashAvailable();
    uint32_t ctl1 = 0;
    uint32_t ctl2 = 0;
    // Needs the load before it, which sets the PLL type and frequency and the reader that is
    // checked below.
    device->LookUpPLLValues(device->m_sPllType, device->m_sPllFrequency, "16.0", ctl1, ctl2);
    EXPECT_EQ(ctl1, 0x21001300u);
    // At this crystal the two frequencies share the first control word and differ only in the
    // second.
    EXPECT_EQ(ctl2, std::string(GetParam().partFrequency) == "160" ? 0x3FC0703Du : 0x3FC0723Du);
    EXPECT_EQ(device->m_pConfigReader->Diagnostics(), std::vector<std::string>{})
        << "neither the load nor the look-up met a problem";
}

// The test name suffix is the library name without its nine leading characters "TV57Flash", such
// as "R4BE". GoogleTest needs these suffixes to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    CoreTypes, ShippedTreeTest,
    ::testing::Values(Target{"XR4ISA", 0x200, true, "TV57_R4BE.xml", "TV57FlashR4BE", "160"},
                      Target{"XR4ISA", 0, false, "TV57_R4LE.xml", "TV57FlashR4LE", "160"},
                      Target{"XM3ISA", 0, true, "TV57_M3BE.xml", "TV57FlashM3BE", "80"}),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.library).substr(9); });

}  // namespace
