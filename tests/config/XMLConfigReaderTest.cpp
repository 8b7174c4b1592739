#include <gtest/gtest.h>

#include "CapturingLogger.h"
#include "ConfigTree.h"

using config_test::ConfigTree;
using test_support::CapturingLogger;

namespace {

class XMLConfigReaderTest : public ::testing::Test {
  protected:
    XMLConfigReader NewReader() const {
        return XMLConfigReader(tree.SchemaDirectory(), tree.ConfigDirectory());
    }

    ConfigTree tree;
};

constexpr const char* kSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Libraries"><xs:complexType><xs:sequence>
    <xs:element name="Library" maxOccurs="unbounded"><xs:complexType>
      <xs:attribute name="Name" type="xs:string" use="required"/>
      <xs:attribute name="Version" type="xs:string" use="required"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)";

TEST_F(XMLConfigReaderTest, FileThatCannotBeOpenedIsNamedByItsFullPathAndKeepsThePreviousDocument) {
    tree.WriteConfig("first.xml", R"(<Root Marker="first"/>)");
    tree.WriteConfig("FMzPLL/160.xml", "<PllSettings/>");
    XMLConfigReader reader = NewReader();
    EXPECT_EQ(reader.RootAttribute("Marker"), std::nullopt);
    ASSERT_EQ(reader.ParseFile("first.xml", ""), "");
    // A directory is no file to open, the configuration directory itself (an empty name) included.
    for (const char* file : {"absent.xml", "FMzPLL", ""}) {
        EXPECT_EQ(reader.ParseFile(file, "veloBurnConfig.xsd"),
                  "The file " + tree.ConfigDirectory() + file + " does not exist")
            << file;
        EXPECT_EQ(reader.RootAttribute("Marker"), "first") << file;
    }
    EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{});
}

TEST_F(XMLConfigReaderTest, FileWithoutSchemaIsReadWithoutValidationOrDiagnostic) {
    tree.WriteConfig("list.xml", R"(<List xmlns:xi="http://www.w3.org/2001/XInclude" Marker="list">
                                      <Devices><xi:include href="a.xml"/></Devices></List>)");
    XMLConfigReader reader = NewReader();
    EXPECT_EQ(reader.ParseFile("list.xml", ""), "");
    EXPECT_EQ(reader.RootAttribute("Marker"), "list");
    EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{});
}

TEST_F(XMLConfigReaderTest, ValidationProblemsBecomeTracedDiagnosticsButNeverFailTheParse) {
    tree.WriteFile("tolvaric/flash/schemas/libraries.xsd", kSchema);
    tree.WriteConfig("good.xml", R"(<Libraries><Library Name="L" Version="0x1"/></Libraries>)");
    tree.WriteConfig("bad.xml", R"(<Libraries><Library Name="L"/><Extra/></Libraries>)");
    XMLConfigReader reader = NewReader();
    EXPECT_EQ(reader.ParseFile("good.xml", "libraries.xsd"), "");
    EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{});
    CapturingLogger logger;
    EXPECT_EQ(reader.ParseFile("bad.xml", "libraries.xsd"), "");
    const std::string bad = tree.ConfigDirectory() + "bad.xml: ";
    const std::vector<std::string> expected = {
        bad + "Error at (1, 31): missing required attribute 'Version'",
        bad + "Error at (1, 39): no declaration found for element 'Extra'",
        bad + "Error at (1, 51): element 'Extra' is not allowed for content model '(Library+)'"};
    EXPECT_EQ(reader.Diagnostics(), expected);
    for (const std::string& diagnostic : expected) {
        EXPECT_TRUE(logger.Contains("1: " + diagnostic)) << diagnostic;
    }
    uint32_t version = 7;
    EXPECT_TRUE(reader.ReadLibraryVersion("L", version));
    EXPECT_EQ(version, 0u);
    reader.ParseFile("bad.xml", "libraries.xsd");
    EXPECT_EQ(reader.Diagnostics(), expected) << "a problem met again is kept once";
}

TEST_F(XMLConfigReaderTest, UnreadableSchemaIsOneDiagnosticAndTheFileIsReadInFull) {
    tree.WriteConfig("libraries.xml", R"(<Libraries><Library Name="A" Version="1"/><Extra/>
                                         <Library Name="L" Version="0x2"/></Libraries>)");
    tree.WriteFile("tolvaric/flash/schemas/empty.xsd", "");
    for (const char* schema : {"absent.xsd", "empty.xsd"}) {
        XMLConfigReader reader = NewReader();
        EXPECT_EQ(reader.ParseFile("libraries.xml", schema), "") << schema;
        EXPECT_EQ(
            reader.Diagnostics(),
            std::vector<std::string>{tree.ConfigDirectory() + "libraries.xml: not validated: the schema " +
                                     tree.SchemaDirectory() + schema + " cannot be read"});
        uint32_t version = 0;
        EXPECT_TRUE(reader.ReadLibraryVersion("L", version)) << schema;
        EXPECT_EQ(version, 2u) << schema;
    }
}

TEST_F(XMLConfigReaderTest, FatalErrorFailsTheParseAndKeepsTheDocumentBuiltSoFar) {
    struct Case {
        const char* text;
        bool hasRoot;
        const char* messages;
    };
    const Case cases[] = {
        {R"(<Root><Library Name="L" Version="12">)", true,
         "Fatal Error at (1, 38): input ended before all started tags were ended; last tag started is "
         "'Library'"},  // the part before the cut is kept
        {"", false, "Fatal Error at (1, 1): invalid document structure"},
        {"\xff\xfe\x00garbage", false, "Fatal Error at (1, 1): invalid document structure"},
        {"<<<", false, "Fatal Error at (1, 2): element name expected"},
    };
    const std::string path = tree.ConfigDirectory() + "broken.xml";
    for (const Case& c : cases) {
        tree.WriteConfig("broken.xml", c.text);
        XMLConfigReader reader = NewReader();
        EXPECT_EQ(reader.ParseFile("broken.xml", ""), path + ": " + c.messages) << c.text;
        EXPECT_EQ(reader.RootAttribute("Name").has_value(), c.hasRoot) << c.text;
        EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{}) << "reported, so no diagnostic";
        reader.ParseFileForLookUp("broken.xml", "");
        EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{path + ": " + c.messages}) << c.text;
    }
}

TEST_F(XMLConfigReaderTest, BytesAreParsedAsTheFileTheyStandForWithoutReadingIt) {
    tree.WriteFile("tolvaric/flash/schemas/libraries.xsd", kSchema);
    const std::string bad = R"(<Libraries><Library Name="L"/><Extra/></Libraries>)";
    tree.WriteConfig("bad.xml", bad);
    XMLConfigReader fromFile = NewReader();
    XMLConfigReader fromBytes = NewReader();
    EXPECT_EQ(fromBytes.ParseBytes("bad.xml", bad, "libraries.xsd"),
              fromFile.ParseFile("bad.xml", "libraries.xsd"));
    EXPECT_EQ(fromBytes.Diagnostics(), fromFile.Diagnostics());
    EXPECT_EQ(fromBytes.Diagnostics().size(), 3u);

    // Relative references resolve from the configuration directory, as they would from the file.
    tree.WriteConfig("entries.xml", R"(<Library Name="L" Version="0x7"/>)");
    const char* withEntity = R"(<!DOCTYPE Libraries [ <!ENTITY entries SYSTEM "entries.xml"> ]>
                                <Libraries>&entries;</Libraries>)";
    EXPECT_EQ(fromBytes.ParseBytes("absent.xml", withEntity, ""), "");
    uint32_t version = 0;
    EXPECT_TRUE(fromBytes.ReadLibraryVersion("L", version));
    EXPECT_EQ(version, 7u);

    // The entity limit holds for bytes as for files: 10^4 expansions of e0.
    std::string laughs = R"(<!DOCTYPE Root [<!ENTITY e0 "laugh">)";
    for (int level = 1; level <= 4; ++level) {
        laughs += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += "&e" + std::to_string(level - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += R"(]><Root Marker="&e4;"/>)";
    const std::string error = fromBytes.ParseBytes("laughs.xml", laughs, "");
    EXPECT_EQ(error.rfind(tree.ConfigDirectory() + "laughs.xml: Fatal Error", 0), 0u) << error;
    EXPECT_NE(error.find("entity expansions"), std::string::npos) << error;
}

TEST_F(XMLConfigReaderTest, LibraryVersionComesFromTheFirstLibraryOfExactlyThatName) {
    auto reader = tree.ReaderFor(R"(<Libraries>
        <Library Name="TV57FlashR4BE" Version="0x0210"/>
        <Group><Library Name="TV57FlashM3BE" Version="0300"/></Group>
        <Library Name="TV57FlashM3BE" Version="0x0400"/>
      </Libraries>)");
    const std::tuple<const char*, bool, uint32_t> cases[] = {
        {"TV57FlashR4BE", true, 0x0210},
        {"TV57FlashM3BE", true, 0x0300},
        {"tv57flashr4be", false, 99},
        {"TV57Flash", false, 99},
        {"", false, 99},
    };
    for (const auto& [name, found, expected] : cases) {
        uint32_t version = 99;
        EXPECT_EQ(reader->ReadLibraryVersion(name, version), found) << name;
        EXPECT_EQ(version, expected) << name;
    }
}

TEST_F(XMLConfigReaderTest, WithoutDocumentNothingIsFound) {
    XMLConfigReader reader = NewReader();
    uint32_t version = 5;
    uint32_t ctl1 = 1;
    uint32_t ctl2 = 2;
    std::vector<PartInfo> parts;
    EXPECT_FALSE(reader.ReadLibraryVersion("L", version));
    EXPECT_FALSE(reader.ReadPllControl("16.0", ctl1, ctl2));
    EXPECT_FALSE(reader.ReadParts(parts));
    EXPECT_EQ(reader.FindDeviceFile(0, ""), "");
    EXPECT_EQ(version, 5u);
    EXPECT_EQ(ctl1, 1u);
    EXPECT_EQ(ctl2, 2u);
}

TEST_F(XMLConfigReaderTest, PllControlWordsComeFromTheFirstCrystalWithTheSameText) {
    auto reader = tree.ReaderFor(R"(<PllSettings>
        <Xtal Frequency="16" pllCtl1="0x11111111" pllCtl2="0x22222222"/>
        <Xtal Frequency="16.0" pllCtl1="0x21003F00" pllCtl2="3FC0703D"/>
        <Xtal Frequency="16.0" pllCtl1="0x99999999" pllCtl2="0x99999999"/>
      </PllSettings>)");
    uint32_t ctl1 = 0;
    uint32_t ctl2 = 0;
    EXPECT_TRUE(reader->ReadPllControl("16.0", ctl1, ctl2));
    EXPECT_EQ(ctl1, 0x21003F00u);
    EXPECT_EQ(ctl2, 0x3FC0703Du);
    EXPECT_FALSE(reader->ReadPllControl("16.5", ctl1, ctl2));
    EXPECT_EQ(ctl1, 0x21003F00u);
    EXPECT_EQ(ctl2, 0x3FC0703Du);
}

// --- Choice of the device description file
// -------------------------------------------------------------------

constexpr const char* kDeviceList = R"(<veloBurnConfig xmlns:xi="http://www.w3.org/2001/XInclude"><Devices>
    <xi:include href="missing.xml"/>
    <xi:include href="empty.xml"/>
    <xi:include href="other.xml"/>
    <xi:include href="first.xml"/>
    <xi:include href="second.xml"/>
  </Devices></veloBurnConfig>)";

TEST_F(XMLConfigReaderTest, FirstListedFileWithTheDeviceIdAndCoreTypeIsChosen) {
    tree.WriteConfig("empty.xml", "");
    tree.WriteConfig("other.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_LittleEndian"/>)");
    tree.WriteConfig("first.xml", R"(<Device DeviceId="802AAD05" CoreType="R4_BigEndian" Marker="first"/>)");
    tree.WriteConfig("second.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_BigEndian"/>)");
    const std::tuple<uint32_t, const char*, const char*> cases[] = {
        {0x802AAD05, "R4_BigEndian", "first.xml"},
        {0x802AAD05, "R4_LittleEndian", "other.xml"},
        {0x802AAD05, "r4_bigendian", ""},
        {0x802AAD04, "R4_BigEndian", ""},
        {0x802AAD05, "", ""},
    };
    for (const auto& [deviceId, coreType, expected] : cases) {
        tree.WriteConfig("veloBurnConfig.xml", kDeviceList);
        auto reader = tree.ReaderOf("veloBurnConfig.xml");
        EXPECT_EQ(reader->FindDeviceFile(deviceId, coreType), expected) << coreType;
    }
    auto reader = tree.ReaderOf("veloBurnConfig.xml");
    reader->FindDeviceFile(0x802AAD05, "R4_BigEndian");
    EXPECT_EQ(reader->RootAttribute("Marker"), "first") << "the chosen file is the current document";
}

TEST_F(XMLConfigReaderTest, CandidateReadInPartIsJudgedByItsDocumentElement) {
    tree.WriteConfig("veloBurnConfig.xml", kDeviceList);
    tree.WriteConfig("empty.xml", "");
    tree.WriteConfig("other.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_LittleEndian"><Part>)");
    tree.WriteConfig("first.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_BigEndian"><Part>)");
    auto reader = tree.ReaderOf("veloBurnConfig.xml");
    EXPECT_EQ(reader->FindDeviceFile(0x802AAD05, "R4_BigEndian"), "first.xml");
    const std::string configs = tree.ConfigDirectory();
    const std::string notValidated =
        ": not validated: the schema " + tree.SchemaDirectory() + "veloBurnConfig.xsd cannot be read";
    EXPECT_EQ(
        reader->Diagnostics(),
        (std::vector<std::string>{
            configs + "empty.xml" + notValidated,
            configs + "empty.xml: Fatal Error at (1, 1): invalid document structure",
            configs + "other.xml" + notValidated,
            configs + "other.xml: Fatal Error at (1, 64): input ended before all started tags were ended; "
                      "last tag started is 'Part'",
            configs + "first.xml" + notValidated}))
        << "the chosen file fails as it is read again; the others are noted";
}

TEST_F(XMLConfigReaderTest, DevicesAreLookedForBelowTheDocumentElementOnly) {
    tree.WriteConfig("device.xml", R"(<Device DeviceId="0x1" CoreType="R4_BigEndian"/>)");
    const char* const lists[] = {
        R"(<Devices xmlns:xi="http://www.w3.org/2001/XInclude"><xi:include href="device.xml"/></Devices>)",
        R"(<List xmlns:xi="http://www.w3.org/2001/XInclude"><xi:include href="device.xml"/></List>)",
        R"(<List xmlns:xi="http://www.w3.org/2001/XInclude"><Devices/></List>)",
        R"(<List xmlns:x="http://www.w3.org/2001/XInclude"><Devices><x:include href="device.xml"/></Devices></List>)",
    };
    for (const char* list : lists) {
        tree.WriteConfig("veloBurnConfig.xml", list);
        EXPECT_EQ(tree.ReaderOf("veloBurnConfig.xml")->FindDeviceFile(1, "R4_BigEndian"), "") << list;
    }
}

}  // namespace
