/*
 * Checks what XMLConfigReader makes of device descriptions: parts, initialization, RAM, profiling
 * limits, flash ranges and banks, with much weight on incomplete or odd XML. A test passes a small
 * XML text to the tree's ReaderFor, which writes it as device.xml, parses it without a schema and
 * returns a reader; the test then asks that reader for one kind of data. Many outputs are filled
 * with recognizable values first, because the readers leave an output alone where the document
 * does not supply it. A return value of false therefore does not mean that nothing was written.
 */
#include <gtest/gtest.h>

#include "ConfigTree.h"

using config_test::ConfigTree;

namespace {

class DeviceDescriptionReadersTest : public ::testing::Test {
  protected:
    // googletest builds a new fixture for each test, so each has its own temporary directory.
    // Within a test, a further ReaderFor call rewrites the same device.xml.
    ConfigTree tree;
};

TEST_F(DeviceDescriptionReadersTest, PartsKeepTheirPositionNameAndTestsInDocumentOrder) {
    // The second register test sits inside a Group and the third part inside another element: both
    // must still be found, in document order.
    auto reader = tree.ReaderFor(R"(<Device><Parts>
        <Part Name="TV5701">
          <RegisterId Address="0xFFFFE1F0" Value="0x01" Mask="0xFF"/>
          <Group><RegisterId Address="FFFFE1F4" Value="0x10" Mask="0xF0"/></Group>
        </Part>
        <Part Name="Unmatchable"/>
        <Other><Part><RegisterId Address="0x4" Value="garbled" /></Part></Other>
      </Parts></Device>)");
    std::vector<PartInfo> parts;
    ASSERT_TRUE(reader->ReadParts(parts));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].sName, "TV5701");
    ASSERT_EQ(parts[0].vRegisterIds.size(), 2u);
    // This address is written without 0x and must give the same number as one with the prefix.
    EXPECT_EQ(parts[0].vRegisterIds[1].uiAddress, 0xFFFFE1F4u);
    EXPECT_EQ(parts[0].vRegisterIds[1].uiValue, 0x10u);
    EXPECT_EQ(parts[0].vRegisterIds[1].uiMask, 0xF0u);
    // The index is the position among all parts, so a part without register tests still takes up a
    // number.
    EXPECT_EQ(parts[1].uiIndex, 1u);
    EXPECT_TRUE(parts[1].vRegisterIds.empty());
    EXPECT_EQ(parts[2].sName, "");
    // Of "garbled" the letters g, r and l are skipped, which leaves a, b, e, d and so 0xABED.
    EXPECT_EQ(parts[2].vRegisterIds[0].uiValue, 0xABEDu) << "non-hex characters are skipped";
    EXPECT_EQ(parts[2].vRegisterIds[0].uiMask, 0u) << "absent attribute";
}

TEST_F(DeviceDescriptionReadersTest, InitializationReadsRegistersThenCodeLines) {
    // The empty Code element in the middle adds no line, so three elements give two lines of code.
    auto reader = tree.ReaderFor(R"(<Device><CommonParameters><Initialization>
        <InitRegisters Register="0xFFFFFF48" Value="0x00000000"/>
        <InitRegisters Register="0xFFFFFFD0" Value="1"/>
        <InitCode><Code>S00B000054563537494E4954AA</Code><Code/><Code>S7050803FF00F0</Code></InitCode>
      </Initialization></CommonParameters></Device>)");
    std::vector<InitRegister> registers;
    std::vector<std::string> code;
    EXPECT_TRUE(reader->ReadInitialization(registers, code));
    ASSERT_EQ(registers.size(), 2u);
    EXPECT_EQ(registers[1].uiAddress, 0xFFFFFFD0u);
    EXPECT_EQ(registers[1].uiValue, 1u);
    EXPECT_EQ(code, (std::vector<std::string>{"S00B000054563537494E4954AA", "S7050803FF00F0"}));
}

TEST_F(DeviceDescriptionReadersTest, InitializationWithoutItsElementsAddsWhatWasFound) {
    // In the first case the register is kept although InitCode is missing. In the second,
    // Initialization lies beside CommonParameters instead of inside it; in the third,
    // CommonParameters is the root itself instead of a child of the root. Neither place is
    // searched, so no register is found.
    const std::tuple<const char*, size_t> cases[] = {
        {R"(<D><CommonParameters><Initialization><InitRegisters Register="1" Value="2"/>
            </Initialization></CommonParameters></D>)",
         1},
        {R"(<D><CommonParameters/><Initialization><InitRegisters Register="1" Value="2"/></Initialization></D>)",
         0},
        {R"(<CommonParameters><Initialization><InitRegisters Register="1" Value="2"/></Initialization>
            </CommonParameters>)",
         0},
    };
    for (const auto& [xml, registerCount] : cases) {
        std::vector<InitRegister> registers;
        std::vector<std::string> code;
        // False says that the description is incomplete; what was found up to then has been added
        // all the same.
        EXPECT_FALSE(tree.ReaderFor(xml)->ReadInitialization(registers, code)) << xml;
        EXPECT_EQ(registers.size(), registerCount) << xml;
        EXPECT_TRUE(code.empty()) << xml;
    }
}

TEST_F(DeviceDescriptionReadersTest, RamIsTheInnerRamWithItsCorrectionArea) {
    // The outer Ram element is only a container. Type, addresses and correction area are taken
    // from the Ram element inside it.
    auto reader = tree.ReaderFor(R"(<Device><CommonParameters><MemoryMap><Ram>
        <Ram Type="SRAM" StartAddress="0x08000000" Length="0x00040000">
          <Correction Type="ECC" StartAddress="0x08400000" Length="0x00008000"/>
        </Ram></Ram></MemoryMap></CommonParameters></Device>)");
    RamInfo ram;
    EXPECT_TRUE(reader->ReadRam(ram));
    EXPECT_EQ(ram.sType, "SRAM");
    EXPECT_EQ(ram.uiStartAddress, 0x08000000u);
    EXPECT_EQ(ram.uiLength, 0x00040000u);
    EXPECT_EQ(ram.sCorrectionType, "ECC");
    EXPECT_EQ(ram.uiCorrectionStartAddress, 0x08400000u);
    EXPECT_EQ(ram.uiCorrectionLength, 0x00008000u);
}

TEST_F(DeviceDescriptionReadersTest, IncompleteRamDescriptionKeepsWhatItDoesNotSay) {
    // Each field gets a value that the documents below do not contain, so a kept field can be told
    // from one that was read or cleared.
    RamInfo previous{"old", 1, 2, "oldECC", 3, 4};
    {
        RamInfo ram = previous;
        auto reader = tree.ReaderFor(R"(<D><CommonParameters><MemoryMap>
            <Ram Type="SRAM" StartAddress="0x08000000" Length="0x40000"/></MemoryMap></CommonParameters></D>)");
        EXPECT_FALSE(reader->ReadRam(ram));
        EXPECT_EQ(ram.sType, "old") << "a single Ram element is no RAM description";
    }
    // Here the inner element exists but has no Correction. The result is still false, yet the type
    // has already been replaced while the correction fields keep their previous values, so a
    // caller cannot take false to mean an unchanged RamInfo.
    RamInfo ram = previous;
    auto reader = tree.ReaderFor(R"(<D><CommonParameters><MemoryMap><Ram>
        <Ram Type="SRAM" StartAddress="0x08000000" Length="0x40000"/></Ram></MemoryMap></CommonParameters></D>)");
    EXPECT_FALSE(reader->ReadRam(ram));
    EXPECT_EQ(ram.sType, "SRAM");
    EXPECT_EQ(ram.sCorrectionType, "oldECC");
    EXPECT_EQ(ram.uiCorrectionLength, 4u);
}

TEST_F(DeviceDescriptionReadersTest, ProfilingLimitsStopQuietlyAtTheFirstTextThatIsNoNumber) {
    // The expected numbers stand in the order in which the limits are read. Where reading stops,
    // the defaults 18, 24, 3 and 3 take over.
    struct Case {
        const char* attributes;
        uint16_t vtMinimum;
        float vtMean;
        uint16_t bccMinimum;
        float bccMean;
    };
    // Limits are read one after another, and the first that is missing or no number ends the
    // reading. With "abc" as the second, the valid 4 that follows is ignored and the default 3
    // stays. 70000 is refused because it does not fit 16 bits, whose largest value is 65535. A
    // leading space or a fraction also makes a whole-number limit invalid, so in the last two rows
    // all four limits are defaults.
    const Case cases[] = {
        {R"(Vt_Min_Limit="20" Vt_Mean_Limit="26.5" Bcc_Min_Limit="4" Bcc_Mean_Limit="3.5")", 20, 26.5f, 4,
         3.5f},
        {R"(Vt_Min_Limit="20" Vt_Mean_Limit="abc" Bcc_Min_Limit="4" Bcc_Mean_Limit="3.5")", 20, 24.0f, 3,
         3.0f},
        {R"(Vt_Min_Limit="20" Vt_Mean_Limit="22" Bcc_Min_Limit="70000" Bcc_Mean_Limit="3.5")", 20, 22.0f, 3,
         3.0f},
        {R"(Vt_Min_Limit="20" Vt_Mean_Limit="22" Bcc_Min_Limit="5")", 20, 22.0f, 5, 3.0f},
        {R"(Vt_Min_Limit=" 20" Vt_Mean_Limit="22")", 18, 24.0f, 3, 3.0f},
        {R"(Vt_Min_Limit="2.5")", 18, 24.0f, 3, 3.0f},
    };
    for (const Case& c : cases) {
        auto reader = tree.ReaderFor(std::string("<D><CommonParameters><ProfilingLimits ") + c.attributes +
                                     "/></CommonParameters></D>");
        // Zero is not a default of any limit, so the defaults expected above must have been
        // written by ReadProfilingLimits itself.
        uint16_t vtMinimum = 0;
        uint16_t bccMinimum = 0;
        float vtMean = 0;
        float bccMean = 0;
        reader->ReadProfilingLimits(vtMinimum, vtMean, bccMinimum, bccMean);
        EXPECT_EQ(vtMinimum, c.vtMinimum) << c.attributes;
        EXPECT_EQ(vtMean, c.vtMean) << c.attributes;
        EXPECT_EQ(bccMinimum, c.bccMinimum) << c.attributes;
        EXPECT_EQ(bccMean, c.bccMean) << c.attributes;
    }
}

TEST_F(DeviceDescriptionReadersTest, ProfilingLimitsDefaultWithoutTheirElement) {
    // The element lies beside CommonParameters, not inside it, so its 20 must not be taken.
    auto reader = tree.ReaderFor(R"(<D><ProfilingLimits Vt_Min_Limit="20"/><CommonParameters/></D>)");
    uint16_t vtMinimum = 0;
    uint16_t bccMinimum = 0;
    float vtMean = 0;
    float bccMean = 0;
    reader->ReadProfilingLimits(vtMinimum, vtMean, bccMinimum, bccMean);
    EXPECT_EQ(vtMinimum, 18);
    EXPECT_EQ(vtMean, 24.0f);
    EXPECT_EQ(bccMinimum, 3);
    EXPECT_EQ(bccMean, 3.0f);
}

// --- Part parameters and banks
// -------------------------------------------------------------------------------

struct PartParameters {
    // These starting values appear in none of the documents, so finding them after a read shows
    // that the reader did not write the PLL fields.
    std::string sPllType = "old";
    uint32_t uiPllFrequency = 40;
    std::string sPllFrequency = "old";
    // The program flash ranges start out as not present, the data flash ranges below as present
    // with the addresses 1 to 8. A test can thus tell a range that was read from one that was kept
    // and from one whose presence was cleared.
    FlashRange programFlash;
    FlashRange programFlashOtp;
    FlashRange dataFlash{true, 1, 2, 3, 4};
    FlashRange dataFlashOtp{true, 5, 6, 7, 8};

    // Passes the members as the outputs of the reader; whatever it does not write keeps its
    // starting value. A test that reads several parts needs a new object for each.
    void Read(XMLConfigReader& reader, uint32_t partIndex) {
        reader.ReadPartParameters(partIndex, sPllType, uiPllFrequency, sPllFrequency, programFlash,
                                  programFlashOtp, dataFlash, dataFlashOtp);
    }
};

// Only the start address varies. A range from 0xF0200000 thus ends at 0x2FFFFF, below its start:
// the tests check that addresses are carried over, not that they form a sensible range.
std::string Range(const char* name, const char* start) {
    return std::string("<") + name + " StartAddress=\"" + start + R"(" EndAddress="0x2FFFFF" )" +
           R"(CorrectionStartAddress="0x400000" CorrectionEndAddress="0x45FFFF"/>)";
}

// Builds three choices. Part 0 gives its flash as attributes of the Flash element, part 1 as the
// child elements passed in `flash` with the PLL attributes passed in `pll`, and the default part
// has a PLL but no memory map. Both arguments therefore affect part 1 alone.
std::string DeviceWithFlash(const std::string& flash,
                            const char* pll = R"(PllType="FMzPLL" Frequency="79.9")") {
    return std::string("<Device><Parts>") +
           R"(<Part Name="A"><Parameters><PllFrequency PllType="FMzPLL" Frequency="160"/>)" +
           R"(<MemoryMap><Flash StartAddress="0xA"/></MemoryMap></Parameters></Part>)" +
           "<Part Name=\"B\"><Parameters><PllFrequency " + pll + "/><MemoryMap><Flash>" + flash +
           "</Flash></MemoryMap></Parameters></Part>" +
           R"(<DefaultPart><Parameters><PllFrequency PllType="Other" Frequency="80"/></Parameters></DefaultPart>)" +
           "</Parts></Device>";
}

TEST_F(DeviceDescriptionReadersTest, PartParametersReadTheRangesOfTheChosenPart) {
    auto reader = tree.ReaderFor(
        DeviceWithFlash(Range("ProgramFlash", "0") + Range("ProgramFlashOtp", "0xF0000000") +
                        Range("DataFlash", "0xF0200000") + Range("DataFlashOtp", "0xF000E000")));
    PartParameters read;
    read.Read(*reader, 1);
    EXPECT_EQ(read.sPllType, "FMzPLL");
    EXPECT_EQ(read.sPllFrequency, "79.9");
    // The text "79.9" is kept as it is, while the number is cut to 79 and not rounded to 80.
    EXPECT_EQ(read.uiPllFrequency, 79u);
    EXPECT_TRUE(read.programFlash.bPresent);
    EXPECT_EQ(read.programFlash.uiEndAddress, 0x2FFFFFu);
    EXPECT_EQ(read.programFlash.uiCorrectionEndAddress, 0x45FFFFu);
    EXPECT_EQ(read.programFlashOtp.uiStartAddress, 0xF0000000u);
    EXPECT_EQ(read.dataFlash.uiStartAddress, 0xF0200000u);
    EXPECT_EQ(read.dataFlashOtp.uiStartAddress, 0xF000E000u);
    EXPECT_TRUE(read.dataFlashOtp.bPresent);
}

TEST_F(DeviceDescriptionReadersTest, PartParametersStopWhereTheLayoutEnds) {
    struct Case {
        const char* name;
        std::string flash;
        bool programPresent;
        uint32_t dataStart;  // 1: the data flash kept its previous value
        // Compared with both the data flash and its OTP range. True may also mean that the
        // starting value was kept, which dataStart tells apart.
        bool dataPresent;
    };
    // Program flash without its OTP range ends the reading, so the data flash behind it is left at
    // its starting value of 1 although the document describes it. In the third case the data flash
    // is read without program flash, and its missing OTP range stays present from before. An empty
    // Flash element switches to the attribute form, which marks both data flash ranges as not
    // present but leaves their old addresses.
    const Case cases[] = {
        {"program flash without its OTP range",
         Range("ProgramFlash", "0") + Range("DataFlash", "0xF0200000") + Range("DataFlashOtp", "0xF000E000"),
         true, 1, true},
        {"program flash only", Range("ProgramFlash", "0") + Range("ProgramFlashOtp", "0xF0000000"), true, 1,
         true},
        {"data flash without its OTP range", Range("DataFlash", "0xF0200000"), false, 0xF0200000, true},
        {"attributes of the Flash element", "", true, 1, false},
    };
    for (const Case& c : cases) {
        auto reader = tree.ReaderFor(DeviceWithFlash(c.flash));
        PartParameters read;
        read.Read(*reader, 1);
        EXPECT_EQ(read.programFlash.bPresent, c.programPresent) << c.name;
        EXPECT_EQ(read.dataFlash.uiStartAddress, c.dataStart) << c.name;
        EXPECT_EQ(read.dataFlash.bPresent, c.dataPresent) << c.name;
        EXPECT_EQ(read.dataFlashOtp.bPresent, c.dataPresent) << c.name;
    }
}

TEST_F(DeviceDescriptionReadersTest, FlashElementAttributesGiveProgramFlashAndItsOtpRange) {
    auto reader = tree.ReaderFor(DeviceWithFlash(""));
    PartParameters read;
    // Part 0 has the attribute form with a start address and nothing else. An absent attribute
    // reads as 0, and the OTP range counts as present although no attribute of it is given.
    read.Read(*reader, 0);
    EXPECT_EQ(read.sPllFrequency, "160");
    EXPECT_EQ(read.uiPllFrequency, 160u);
    EXPECT_TRUE(read.programFlash.bPresent);
    EXPECT_EQ(read.programFlash.uiStartAddress, 0xAu);
    EXPECT_EQ(read.programFlash.uiEndAddress, 0u) << "absent attribute";
    EXPECT_TRUE(read.programFlashOtp.bPresent);
}

// Every address of the OTP range comes from its own "Otp" attribute, none from the program flash's.
TEST_F(DeviceDescriptionReadersTest, FlashElementGivesEachOtpAddressFromItsOwnAttribute) {
    // The eight addresses all differ, so an address taken from the wrong attribute cannot pass
    // unnoticed.
    const std::string device =
        R"(<Device><Part><Parameters><PllFrequency PllType="FMzPLL" Frequency="160"/><MemoryMap>)"
        R"(<Flash StartAddress="0x0" EndAddress="0x2FFFFF" CorrectionStartAddress="0x400000")"
        R"( CorrectionEndAddress="0x45FFFF" OtpStartAddress="0xF0000000" OtpEndAddress="0xF000FFFF")"
        R"( OtpCorrectionStartAddress="0xF0040000" OtpCorrectionEndAddress="0xF0041FFF"/>)"
        "</MemoryMap></Parameters></Part></Device>";
    PartParameters read;
    read.Read(*tree.ReaderFor(device), 0);
    struct Case {
        const char* name;
        // A reference into `read`, so `read` has to stay alive as long as the table is used.
        const FlashRange& range;
        uint32_t start, end, correctionStart, correctionEnd;
    };
    const Case cases[] = {
        {"program flash", read.programFlash, 0x0, 0x2FFFFF, 0x400000, 0x45FFFF},
        {"OTP", read.programFlashOtp, 0xF0000000, 0xF000FFFF, 0xF0040000, 0xF0041FFF},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.range.bPresent) << c.name;
        EXPECT_EQ(c.range.uiStartAddress, c.start) << c.name;
        EXPECT_EQ(c.range.uiEndAddress, c.end) << c.name;
        EXPECT_EQ(c.range.uiCorrectionStartAddress, c.correctionStart) << c.name;
        EXPECT_EQ(c.range.uiCorrectionEndAddress, c.correctionEnd) << c.name;
    }
}

TEST_F(DeviceDescriptionReadersTest, PartIndexChoosesThePartOrTheDefaultPart) {
    auto reader = tree.ReaderFor(DeviceWithFlash(""));
    // kNoPartIndex selects the DefaultPart element. The document has two parts, so 2 and 1000 lie
    // past the last one; they do not fall back to the default part but leave the outputs as they
    // were.
    const std::tuple<uint32_t, const char*, const char*> cases[] = {
        {kNoPartIndex, "Other", "80"}, {0, "FMzPLL", "160"}, {1, "FMzPLL", "79.9"}, {2, "old", "old"},
        {1000, "old", "old"},
    };
    for (const auto& [index, pllType, frequency] : cases) {
        PartParameters read;
        read.Read(*reader, index);
        EXPECT_EQ(read.sPllType, pllType) << index;
        EXPECT_EQ(read.sPllFrequency, frequency) << index;
        // Only parts 0 and 1 have flash. kNoPartIndex is not below 2 either, so the one comparison
        // covers the default part and the missing parts.
        EXPECT_EQ(read.programFlash.bPresent, index < 2) << index << ": the default part has no flash";
    }
}

TEST_F(DeviceDescriptionReadersTest, WithoutPllFrequencyNoRangeIsRead) {
    // The ranges are complete, but the part has no PllFrequency element. The flash ranges depend
    // on it: without it the reader fills in neither the PLL fields nor the program flash.
    const std::string device = "<Device><Part><Parameters><MemoryMap><Flash>" + Range("ProgramFlash", "0") +
                               Range("ProgramFlashOtp", "0xF0000000") +
                               "</Flash></MemoryMap></Parameters></Part>" + "</Device>";
    PartParameters read;
    read.Read(*tree.ReaderFor(device), 0);
    EXPECT_FALSE(read.programFlash.bPresent);
    EXPECT_EQ(read.sPllType, "old");
}

TEST_F(DeviceDescriptionReadersTest, FrequencyWholeNumberIsTruncatedAndSaturates) {
    // The number ends at the decimal point, so "79.9" gives 79. The sign of "-3" is dropped, an
    // empty text gives 0, and a number too large for 32 bits becomes 0xFFFFFFFF instead of
    // wrapping around. The text itself is handed on unchanged in each case.
    const std::pair<const char*, uint32_t> cases[] = {
        {"79.9", 79}, {"80", 80}, {"-3", 3}, {"", 0}, {"99999999999999999999", 0xFFFFFFFF},
    };
    for (const auto& [text, expected] : cases) {
        const std::string pll = std::string(R"(PllType="FMzPLL" Frequency=")") + text + "\"";
        PartParameters read;
        // Index 1 is needed because the PLL attributes under test go to the second part.
        read.Read(*tree.ReaderFor(DeviceWithFlash("", pll.c_str())), 1);
        EXPECT_EQ(read.uiPllFrequency, expected) << text;
        EXPECT_EQ(read.sPllFrequency, text);
    }
}

TEST_F(DeviceDescriptionReadersTest, BanksListTheirSectorsThenTheirOtpAreas) {
    // Bank 0 mixes its OTP areas with its sectors and leaves out two correction areas; bank 7 has
    // no control register. This exercises the order of the result, the dropping of entries and the
    // value of absent attributes in one document.
    auto reader = tree.ReaderFor(R"(<Device><Part><Parameters><MemoryMap><Flash>
        <Bank Number="0" Type="Flash" ControlRegister="0xFFF87000" StartAddress="0" EndAddress="0x17FFFF"
              CorrectionStartAddress="0x400000" CorrectionEndAddress="0x42FFFF">
          <Otp Type="Otp" StartAddress="0xF0000000" Length="0x2000">
            <Correction Type="ECC" StartAddress="0xF0040000" Length="0x400"/></Otp>
          <Sector Number="0" Type="Flash" StartAddress="0" Length="0x8000">
            <Correction Type="ECC" StartAddress="0x400000" Length="0x1000"/></Sector>
          <Sector Number="1" Type="Flash" StartAddress="0x8000" Length="0x8000"/>
          <Otp Type="Otp" StartAddress="0xF0001000" Length="0x1000"/>
        </Bank>
        <Bank Number="7" Type="Data" StartAddress="0xF0200000">
          <Sector Number="15" Type="Flash" StartAddress="0xF023C000" Length="0x4000">
            <Correction Type="ECC" StartAddress="0xF0107800" Length="0x800"/></Sector>
        </Bank>
      </Flash></MemoryMap></Parameters></Part></Device>)");
    std::vector<FlashBank> banks;
    std::vector<FlashSector> sectors;
    EXPECT_TRUE(reader->ReadBanks(0, banks, sectors));
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0].sNumber, "0");
    EXPECT_EQ(banks[0].uiControlRegister, 0xFFF87000u);
    EXPECT_EQ(banks[0].uiCorrectionEndAddress, 0x42FFFFu);
    EXPECT_EQ(banks[1].sType, "Data");
    // An absent ControlRegister attribute reads as 0.
    EXPECT_EQ(banks[1].uiControlRegister, 0u);
    // Joining bank, number and type into one text lets a single comparison check which entries
    // were kept and their order.
    std::vector<std::string> order;
    for (const FlashSector& sector : sectors) {
        order.push_back(sector.sBank + "/" + sector.sNumber + "/" + sector.sType);
    }
    // In the XML an OTP area comes before sector 0, but a bank's sectors are listed first and its
    // OTP areas after them, with "-1" as their number. Sector 1 and the second OTP area have no
    // Correction element and are missing from the list.
    EXPECT_EQ(order, (std::vector<std::string>{"0/0/Flash", "0/-1/Otp", "7/15/Flash"}))
        << "sectors without a correction area are dropped";
    EXPECT_EQ(sectors[1].uiStartAddress, 0xF0000000u);
    EXPECT_EQ(sectors[1].uiCorrectionStartAddress, 0xF0040000u);
    EXPECT_EQ(sectors[1].uiCorrectionLength, 0x400u);
    EXPECT_EQ(sectors[2].sCorrectionType, "ECC");
}

TEST_F(DeviceDescriptionReadersTest, BanksOfAMissingPartAreNotRead) {
    auto reader = tree.ReaderFor(R"(<Device><Part><Parameters><MemoryMap><Flash><Bank Number="0"/>
        </Flash></MemoryMap></Parameters></Part></Device>)");
    std::vector<FlashBank> banks;
    std::vector<FlashSector> sectors;
    // Both calls must fail and add nothing: index 1 lies past the only part, and kNoPartIndex
    // names none. The vectors are reused, so one check for emptiness covers both calls.
    EXPECT_FALSE(reader->ReadBanks(1, banks, sectors));
    EXPECT_FALSE(reader->ReadBanks(kNoPartIndex, banks, sectors));
    EXPECT_TRUE(banks.empty());
    // The same reader succeeds for part 0, which shows that the failures above came from the index
    // and not from the document. A bank without sectors is still listed.
    EXPECT_TRUE(reader->ReadBanks(0, banks, sectors));
    EXPECT_EQ(banks.size(), 1u);
}

}  // namespace
