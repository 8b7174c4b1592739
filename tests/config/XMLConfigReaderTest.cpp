/*
 * Pins down how XMLConfigReader parses configuration files and answers look-ups from them, on a
 * ConfigTree of files the tests write. A successful parse makes a file the current document, and
 * the look-ups work on that document, so a parse has to come first. ParseFile and ParseBytes
 * return a text when a file cannot be opened or has a fatal error, while validation problems
 * gather in Diagnostics over the life of a reader. FindDeviceFile joins both halves: it tries the
 * listed candidates in order and leaves the chosen one as the current document.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "CapturingLogger.h"
#include "ConfigTree.h"

using config_test::ConfigTree;
using test_support::CapturingLogger;

namespace {

class XMLConfigReaderTest : public ::testing::Test {
  protected:
    // Gives a reader with no document and no diagnostics; the comparisons with complete diagnostic
    // lists depend on that fresh start. The object is built directly in the caller's variable, so
    // the reader need not be copyable or movable.
    XMLConfigReader NewReader() const {
        return XMLConfigReader(tree.SchemaDirectory(), tree.ConfigDirectory());
    }

    // GoogleTest builds a new fixture for each test, so each one starts with its own ConfigTree
    // object.
    ConfigTree tree;
};

// Expected messages quote positions in this text, such as (5, 64) for the Name attribute on its
// fifth line, and some tests edit it by searching for exact pieces. A change of layout or quoting
// has to be carried over to them.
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
    // Written so that FMzPLL exists as a directory, which the loop then tries to open as a file.
    tree.WriteConfig("FMzPLL/160.xml", "<PllSettings/>");
    XMLConfigReader reader = NewReader();
    // With no document there is no root element, which nullopt tells apart from an empty value.
    EXPECT_EQ(reader.RootAttribute("Marker"), std::nullopt);
    ASSERT_EQ(reader.ParseFile("first.xml", ""), "");
    // A directory is no file to open, the configuration directory itself (an empty name) included.
    for (const char* file : {"absent.xml", "FMzPLL", ""}) {
        // The schema named here does not exist either, but the missing file ends the parse first,
        // so no diagnostic about the schema appears.
        EXPECT_EQ(reader.ParseFile(file, "veloBurnConfig.xsd"),
                  "The file " + tree.ConfigDirectory() + file + " does not exist")
            << file;
        EXPECT_EQ(reader.RootAttribute("Marker"), "first") << file;
    }
    EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{});
}

TEST_F(XMLConfigReaderTest, FileWithoutSchemaIsReadWithoutValidationOrDiagnostic) {
    // The include names a file that this test never writes. No message follows, so parsing the
    // list does not follow its includes; they are left for FindDeviceFile to read.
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
    // Created after the good file was parsed, so it captures nothing of that parse.
    CapturingLogger logger;
    EXPECT_EQ(reader.ParseFile("bad.xml", "libraries.xsd"), "");
    const std::string bad = tree.ConfigDirectory() + "bad.xml: ";
    // The column is the one just past the tag concerned. The opening Libraries tag has 11
    // characters and the Library tag 19, so the first error is at column 31; Extra adds 8 for
    // column 39, and the closing tag 12 more for column 51.
    const std::vector<std::string> expected = {
        bad + "Error at (1, 31): missing required attribute 'Version'",
        bad + "Error at (1, 39): no declaration found for element 'Extra'",
        bad + "Error at (1, 51): element 'Extra' is not allowed for content model '(Library+)'"};
    EXPECT_EQ(reader.Diagnostics(), expected);
    for (const std::string& diagnostic : expected) {
        EXPECT_TRUE(logger.Contains("1: " + diagnostic)) << diagnostic;
    }
    // A Library without a Version is still found: the look-up succeeds and replaces the 7 with 0.
    uint32_t version = 7;
    EXPECT_TRUE(reader.ReadLibraryVersion("L", version));
    EXPECT_EQ(version, 0u);
    reader.ParseFile("bad.xml", "libraries.xsd");
    EXPECT_EQ(reader.Diagnostics(), expected) << "a problem met again is kept once";
}

TEST_F(XMLConfigReaderTest, UnreadableSchemaIsOneDiagnosticAndTheFileIsReadInFull) {
    // The wanted Library stands behind the undeclared Extra element and on the second line, so
    // finding it shows that the parse went on to the end.
    tree.WriteConfig("libraries.xml", R"(<Libraries><Library Name="A" Version="1"/><Extra/>
                                         <Library Name="L" Version="0x2"/></Libraries>)");
    tree.WriteFile("tolvaric/flash/schemas/empty.xsd", "");
    // A missing schema and an empty one are treated alike: one message for the document instead of
    // an error for each element. Each gets its own reader because diagnostics gather.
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

// Makes a directory the working directory for its lifetime.
class WorkingDirectory {
  public:
    // The initialiser saves the old directory before the body changes it. If the change throws,
    // the constructor has not finished, so the destructor does not run and has nothing to restore.
    explicit WorkingDirectory(const std::string& directory) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }
    // A copy would restore the directory a second time, possibly after a later change. The working
    // directory belongs to the whole process.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path m_previous;
};

// A schema is read once for parses in a row against it, unless reading it once could change what the parses
// report: then each parse reads it and reports, under its own document, all that it met.
TEST_F(XMLConfigReaderTest, SchemaWhoseReadingAParseReportsOnIsReadByEveryParse) {
    struct Case {
        const char* name;
        std::string schema;
        std::string directory;  // of the schema, below the tree's root
        bool relative;          // named to the reader relative to the tree's root, the working directory then
        std::vector<std::string> diagnostics;  // of each document, after "<document path>: "
    };
    // Replaces every occurrence. The search resumes behind the inserted text because a replacement
    // may contain what it replaces: the namespace case puts back the same XMLSchema piece with
    // more behind it, and resuming at its start would never end.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    // A document names the schema by a location, which Xerces reads with %20 as a space and, when relative,
    // from the document's directory.
    const std::vector<std::string> notFound = {
        "Warning at (0, 0): unable to open primary document entity '{location}'",
        "Error at (1, 12): no declaration found for element 'Libraries'",
        "Error at (1, 43): no declaration found for element 'Library'",
        "Error at (1, 43): attribute 'Name' is not declared for element 'Library'",
        "Error at (1, 43): attribute 'Version' is not declared for element 'Library'"};
    // The first two schemas can be opened but cause messages themselves; the last two are fine in
    // content but are looked for in the wrong place. Both attributes use the quoted type, so the
    // first case breaks them together and yields two messages about the schema and two about the
    // document.
    const Case cases[] = {
        {"an error in the schema",
         replaced(kSchema, "\"xs:string\"", "\"Missing\""),
         "schemas/",
         false,
         {"Error at (5, 64): simpleType ':Missing' for attribute 'Name' not found",
          "Error at (6, 67): simpleType ':Missing' for attribute 'Version' not found",
          "Error at (1, 43): unable to find validator for simple type of attribute 'Name'",
          "Error at (1, 43): unable to find validator for simple type of attribute 'Version'"}},
        {"a target namespace",
         replaced(kSchema, "XMLSchema\"", "XMLSchema\" targetNamespace=\"urn:test\""),
         "schemas/",
         false,
         {"Error at (1, 12): schema document '{schema}' has different target namespace "
          "from the one specified in instance document ''",
          "Error at (1, 12): no declaration found for element 'Libraries'"}},
        {"a space escaped in the path", kSchema, "with%20space/", false, notFound},
        {"a relative path", kSchema, "schemas/", true, notFound},
    };
    const std::string document = R"(<Libraries><Library Name="L" Version="1"/></Libraries>)";
    tree.WriteConfig("a.xml", document);
    tree.WriteConfig("b.xml", document);
    for (const Case& c : cases) {
        // Uses the directory name as written, so the third case creates a directory with a literal
        // %20 in its name.
        tree.WriteFile(c.directory + "libraries.xsd", c.schema);
        // The relative case leaves out the root. The name then works only from the working
        // directory set below, which is where the reader can open it, unlike Xerces.
        const std::string schemas = (c.relative ? "" : tree.Root()) + c.directory;
        // Joining with an absolute path discards the left side, so the absolute cases yield the
        // schema's own path with the escape turned into a space. The relative case yields a path
        // below the configuration directory, where no such file exists.
        const std::string location =
            (std::filesystem::path(tree.ConfigDirectory()) / replaced(schemas, "%20", " ") / "libraries.xsd")
                .lexically_normal()
                .string();
        // Declared inside the loop, so the previous directory is back before the next case writes
        // its schema.
        const WorkingDirectory workingDirectory(tree.Root());
        XMLConfigReader reader(schemas, tree.ConfigDirectory());
        std::vector<std::string> expected;
        for (const char* file : {"a.xml", "b.xml"}) {
            reader.ParseFile(file, "libraries.xsd");
            for (const std::string& diagnostic : c.diagnostics) {
                const std::string text = tree.ConfigDirectory() + file + ": " + diagnostic;
                // Both placeholders are filled in only now because they depend on the case:
                // {schema} is the name as given to the reader, {location} the path Xerces made of
                // it.
                expected.push_back(
                    replaced(replaced(text, "{schema}", schemas + "libraries.xsd"), "{location}", location));
            }
        }
        // One list covers both documents in parse order. If the second parse reused the schema
        // without reading it, the messages from reading it would be missing under b.xml.
        EXPECT_EQ(reader.Diagnostics(), expected) << c.name;
    }
}

TEST_F(XMLConfigReaderTest, DocumentTypeDeclarationIsReadAsWithoutAGrammarReadBefore) {
    tree.WriteFile("tolvaric/flash/schemas/libraries.xsd", kSchema);
    tree.WriteConfig("plain.xml", R"(<Libraries><Library Name="L" Version="1"/></Libraries>)");
    tree.WriteConfig("declared.xml", R"(<!DOCTYPE Libraries [<!ATTLIST Libraries Extra CDATA "x">]>
                                        <Libraries><Library Name="L" Version="1"/></Libraries>)");
    XMLConfigReader reader = NewReader();
    // The order matters: the declared file comes once after a plain parse, which may leave a
    // grammar to reuse, and once after itself.
    for (const char* file : {"plain.xml", "declared.xml", "declared.xml"}) {
        EXPECT_EQ(reader.ParseFile(file, "libraries.xsd"), "") << file;
    }
    EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{})
        << "read as without a grammar kept from the parse before, which would warn of the attribute list";
}

// The PLL settings are looked up long after the load, whose reader they use: the schema is read again.
TEST_F(XMLConfigReaderTest, LookUpParseLeavesNoSchemaReadForTheNextParse) {
    tree.WriteFile("tolvaric/flash/schemas/libraries.xsd", kSchema);
    tree.WriteConfig("libraries.xml", R"(<Libraries><Library Name="L" Version="1"/></Libraries>)");
    XMLConfigReader reader = NewReader();
    reader.ParseFileForLookUp("libraries.xml", "libraries.xsd");
    ASSERT_EQ(reader.Diagnostics(), std::vector<std::string>{});
    // A std::string copy is needed because the position is searched in it and the text then
    // replaced in another copy.
    const std::string schema = kSchema;
    // Must match the attribute in kSchema to the letter: otherwise find gives npos and replace
    // throws std::out_of_range.
    const std::string version = R"(<xs:attribute name="Version" type="xs:string" use="required"/>)";
    tree.WriteFile("tolvaric/flash/schemas/libraries.xsd",
                   std::string(schema).replace(schema.find(version), version.size(), ""));
    // The document is unchanged and was valid a moment ago, so a complaint can only come from the
    // new schema. Had the first look-up left its schema behind for this parse, the list would stay
    // empty.
    reader.ParseFileForLookUp("libraries.xml", "libraries.xsd");
    EXPECT_EQ(
        reader.Diagnostics(),
        std::vector<std::string>{tree.ConfigDirectory() +
                                 "libraries.xml: Error at (1, 43): attribute 'Version' is not declared for "
                                 "element 'Library'"});
}

TEST_F(XMLConfigReaderTest, FatalErrorFailsTheParseAndKeepsTheDocumentBuiltSoFar) {
    struct Case {
        const char* text;
        bool hasRoot;
        const char* messages;
    };
    // In the first case the tags before the cut have 37 characters, so the input ends at column
    // 38, and the root element read by then is kept. The others fail before any element is
    // complete and leave no root.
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
        // A new reader for each case, as otherwise the root of the first case could still be there
        // for the later ones.
        XMLConfigReader reader = NewReader();
        EXPECT_EQ(reader.ParseFile("broken.xml", ""), path + ": " + c.messages) << c.text;
        // The Root element of the first case has no Name attribute, yet a value is expected:
        // has_value tells whether there is a root element, not whether it has the attribute.
        EXPECT_EQ(reader.RootAttribute("Name").has_value(), c.hasRoot) << c.text;
        EXPECT_EQ(reader.Diagnostics(), std::vector<std::string>{}) << "reported, so no diagnostic";
        // The look-up variant has no caller to report to, so the same fatal error text is put into
        // Diagnostics instead of being returned.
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
    // The name serves for the messages and for resolving references; the content comes from the
    // second argument. Two readers are used so that their diagnostics can be compared as whole
    // lists.
    EXPECT_EQ(fromBytes.ParseBytes("bad.xml", bad, "libraries.xsd"),
              fromFile.ParseFile("bad.xml", "libraries.xsd"));
    EXPECT_EQ(fromBytes.Diagnostics(), fromFile.Diagnostics());
    EXPECT_EQ(fromBytes.Diagnostics().size(), 3u);

    // Relative references resolve from the configuration directory, as they would from the file.
    tree.WriteConfig("entries.xml", R"(<Library Name="L" Version="0x7"/>)");
    const char* withEntity = R"(<!DOCTYPE Libraries [ <!ENTITY entries SYSTEM "entries.xml"> ]>
                                <Libraries>&entries;</Libraries>)";
    // No absent.xml exists, so success shows that the named file is not opened. The Library
    // element comes from the external entity, which was written next to where the file would be.
    EXPECT_EQ(fromBytes.ParseBytes("absent.xml", withEntity, ""), "");
    uint32_t version = 0;
    EXPECT_TRUE(fromBytes.ReadLibraryVersion("L", version));
    EXPECT_EQ(version, 7u);

    // The entity limit holds for bytes as for files: 10^4 expansions of e0.
    std::string laughs = R"(<!DOCTYPE Root [<!ENTITY e0 "laugh">)";
    // Each level refers ten times to the one below, so e1 stands for 10 copies of e0, e2 for 100
    // and e4 for 10000. The text stays short while its expansion grows tenfold with every level.
    for (int level = 1; level <= 4; ++level) {
        laughs += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += "&e" + std::to_string(level - 1) + ";";
        }
        laughs += "\">";
    }
    // Nothing is expanded until e4 is used, here in an attribute value.
    laughs += R"(]><Root Marker="&e4;"/>)";
    const std::string error = fromBytes.ParseBytes("laughs.xml", laughs, "");
    // rfind with position 0 can match only at the start, so this tests for a prefix. The limit
    // itself is left open: the error only has to name the file and mention entity expansions.
    EXPECT_EQ(error.rfind(tree.ConfigDirectory() + "laughs.xml: Fatal Error", 0), 0u) << error;
    EXPECT_NE(error.find("entity expansions"), std::string::npos) << error;
}

TEST_F(XMLConfigReaderTest, LibraryVersionComesFromTheFirstLibraryOfExactlyThatName) {
    auto reader = tree.ReaderFor(R"(<Libraries>
        <Library Name="TV57FlashR4BE" Version="0x0210"/>
        <Group><Library Name="TV57FlashM3BE" Version="0300"/></Group>
        <Library Name="TV57FlashM3BE" Version="0x0400"/>
      </Libraries>)");
    // First means first in document order at any depth: the M3BE entry inside Group wins over the
    // later one directly below the root. Its "0300" gives 0x0300, so the version is hexadecimal
    // with or without 0x. A name in other letter case or a mere beginning of one is not found, and
    // the version then keeps its 99.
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
    // Different starting values, so that a look-up that fails but still writes one of its outputs
    // is noticed.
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
    // The first entry differs from "16.0" only in its text, not as a number, and must be skipped.
    // The third has the same text but comes too late.
    auto reader = tree.ReaderFor(R"(<PllSettings>
        <Xtal Frequency="16" pllCtl1="0x11111111" pllCtl2="0x22222222"/>
        <Xtal Frequency="16.0" pllCtl1="0x21003F00" pllCtl2="3FC0703D"/>
        <Xtal Frequency="16.0" pllCtl1="0x99999999" pllCtl2="0x99999999"/>
      </PllSettings>)");
    uint32_t ctl1 = 0;
    uint32_t ctl2 = 0;
    EXPECT_TRUE(reader->ReadPllControl("16.0", ctl1, ctl2));
    EXPECT_EQ(ctl1, 0x21003F00u);
    // The file has this word without 0x; it is read as hexadecimal either way.
    EXPECT_EQ(ctl2, 0x3FC0703Du);
    // A crystal that is not listed leaves both words as the previous look-up set them, so callers
    // have to check the result before using them.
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
    // missing.xml is never written and this file is empty. Neither may end the search, as the
    // matching files stand further down the list.
    tree.WriteConfig("empty.xml", "");
    tree.WriteConfig("other.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_LittleEndian"/>)");
    tree.WriteConfig("first.xml", R"(<Device DeviceId="802AAD05" CoreType="R4_BigEndian" Marker="first"/>)");
    tree.WriteConfig("second.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_BigEndian"/>)");
    // Both first.xml and second.xml fit the first case and the earlier one wins, although its
    // identifier lacks the 0x. Identifiers are compared as numbers, core types as exact text.
    const std::tuple<uint32_t, const char*, const char*> cases[] = {
        {0x802AAD05, "R4_BigEndian", "first.xml"},
        {0x802AAD05, "R4_LittleEndian", "other.xml"},
        {0x802AAD05, "r4_bigendian", ""},
        {0x802AAD04, "R4_BigEndian", ""},
        {0x802AAD05, "", ""},
    };
    for (const auto& [deviceId, coreType, expected] : cases) {
        tree.WriteConfig("veloBurnConfig.xml", kDeviceList);
        // Each search needs a reader with the list as its document, because a successful search
        // replaces the list with the chosen file.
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
    // Both candidates break off inside Part, after a complete start tag of the document element.
    // That tag holds all the choice depends on, so the cut does not rule out first.xml.
    tree.WriteConfig("other.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_LittleEndian"><Part>)");
    tree.WriteConfig("first.xml", R"(<Device DeviceId="0x802AAD05" CoreType="R4_BigEndian"><Part>)");
    auto reader = tree.ReaderOf("veloBurnConfig.xml");
    EXPECT_EQ(reader->FindDeviceFile(0x802AAD05, "R4_BigEndian"), "first.xml");
    const std::string configs = tree.ConfigDirectory();
    const std::string notValidated =
        ": not validated: the schema " + tree.SchemaDirectory() + "veloBurnConfig.xsd cannot be read";
    // missing.xml leaves no trace, and neither does second.xml, which is not reached. The cut in
    // other.xml lies behind the part that was read, so only its missing schema is noted.
    EXPECT_EQ(reader->Diagnostics(),
              (std::vector<std::string>{
                  configs + "empty.xml" + notValidated,
                  configs + "empty.xml: Fatal Error at (1, 1): invalid document structure",
                  configs + "other.xml" + notValidated, configs + "first.xml" + notValidated}))
        << "the chosen file fails as the load reads it; of the others, what lies before the end of their "
           "document element is noted";
}

// Each candidate is listed before a file that matches. Judging a candidate by its document element must
// choose as a whole parse of it would, and note a prefix of what the whole parse notes (for a candidate not
// chosen its fatal errors included): all of it when nothing follows the document element or the parse fails
// before it ends.
TEST_F(XMLConfigReaderTest, CandidateIsJudgedByItsDocumentElementAsItsWholeParseWouldJudgeIt) {
    struct Case {
        // The name is only for failure messages; the text is always written as candidate.xml.
        const char* name;
        std::optional<std::string> text;  // nullopt: the candidate is missing
        bool chosen;
        std::vector<const char*> diagnostics;  // each after "<configs>candidate.xml: "
        bool wholeParseNotesMore;
    };
    // Columns again lie just past a tag. In the wrong core type case the tag has 70 characters and
    // closes itself, so its missing content is reported at once, at column 71. In the invalid root
    // cases only the start tag's own error is expected, at column 60 or 77; what follows the tag
    // makes the whole parse note more.
    const Case cases[] = {
        {"missing", std::nullopt, false, {}, false},
        {"empty", "", false, {"Fatal Error at (1, 1): invalid document structure"}, false},
        {"broken before the root",
         "<?xml version=\"1.0\"?>\n<<<",
         false,
         {"Fatal Error at (2, 2): element name expected"},
         false},
        {"XML 1.5",
         R"(<?xml version="1.5"?><Device DeviceId="0x802AAD05" CoreType="R4_BigEndian"/>)",
         false,
         {"Fatal Error at (0, 0): implementation does not support the requested type of object or operation"},
         false},
        {"undecodable",
         std::string("\0\0\xfe\xff<Device/>", 13),
         false,
         {"Fatal Error at (0, 0): unable to decode first line in entity '{path}'"},
         false},
        {"wrong core type, nothing after the root",
         R"(<Device DeviceId="0x802AAD05" CoreType="R4_LittleEndian" Library="L"/>)",
         false,
         {"Error at (1, 71): element 'Device' is not allowed for content model '(CommonParameters,Parts)'"},
         false},
        {"invalid root, not chosen",
         R"(<Device DeviceId="zzz" CoreType="R4_BigEndian" Library="L"><Parts>)",
         false,
         {"Error at (1, 60): value 'zzz' does not match regular expression facet '(0[xX])?[0-9A-Fa-f]{1,8}'"},
         true},
        {"invalid root, chosen",
         R"(<Device DeviceId="0x802AAD05" CoreType="R4_BigEndian" Library="L" Extra="1"><Bogus/></Device>)",
         true,
         {"Error at (1, 77): attribute 'Extra' is not declared for element 'Device'"},
         true},
        {"truncated after the root, chosen",
         R"(<Device DeviceId="0x802AAD05" CoreType="R4_BigEndian" Library="L"><Parts>)",
         true,
         {},
         false},
        {"truncated after the root, not chosen",
         R"(<Device DeviceId="0x802AAD05" CoreType="R4_LittleEndian" Library="L"><Parts>)",
         false,
         {},
         true},
        {"fatal error after the root, not chosen",
         R"(<Device DeviceId="0x802AAD05" CoreType="M3_BigEndian" Library="L"><CommonParameters>&)",
         false,
         {},
         true},
        {"invalid after the root, not chosen",
         R"(<Device DeviceId="0x802AAD05" CoreType="M3_BigEndian" Library="L"><Bogus/></Device>)",
         false,
         {},
         true},
    };
    // Brings the real schema, against which the expected messages are worded, and TV57_R4BE.xml,
    // which fits the device and is the answer when the candidate is refused.
    tree.CopyShippedTree();
    tree.WriteConfig("veloBurnConfig.xml", R"(<veloBurnConfig xmlns:xi="http://www.w3.org/2001/XInclude">
        <Devices><xi:include href="candidate.xml"/><xi:include href="TV57_R4BE.xml"/></Devices></veloBurnConfig>)");
    const std::string path = tree.ConfigDirectory() + "candidate.xml";
    for (const Case& c : cases) {
        // Clears the file of the previous case, without which the missing case would see an old
        // candidate. Removing a file that does not exist is no error.
        std::filesystem::remove(path);
        if (c.text) {
            tree.WriteConfig("candidate.xml", *c.text);
        }
        auto reader = tree.ReaderOf("veloBurnConfig.xml");
        EXPECT_EQ(reader->FindDeviceFile(0x802AAD05, "R4_BigEndian"),
                  c.chosen ? "candidate.xml" : "TV57_R4BE.xml")
            << c.name;

        // Reads the same file completely, in a separate reader so that its notes do not mix with
        // those of the search. The look-up variant is used because it notes fatal errors instead
        // of returning them.
        XMLConfigReader whole = NewReader();
        whole.ParseFileForLookUp("candidate.xml", "veloBurnConfig.xsd");
        // Compares text, which is enough because the chosen cases spell the identifier just like
        // this. For a missing file the attributes are nullopt, which equals no string.
        const bool wholeChooses = whole.RootAttribute("DeviceId") == "0x802AAD05" &&
                                  whole.RootAttribute("CoreType") == "R4_BigEndian";
        EXPECT_EQ(wholeChooses, c.chosen) << c.name;
        std::vector<std::string> expected;
        for (const char* diagnostic : c.diagnostics) {
            std::string text = path + ": " + diagnostic;
            if (const size_t at = text.find("{path}"); at != std::string::npos) {
                text.replace(at, 6, path);
            }
            expected.push_back(text);
        }
        EXPECT_EQ(reader->Diagnostics(), expected) << c.name;
        std::vector<std::string> wholeNotes = whole.Diagnostics();
        // The truncated chosen case shows why: its whole parse notes just the fatal error at the
        // cut, and with that removed both lists are empty and agree.
        if (c.chosen) {  // a chosen file's fatal errors are reported when the load reads it, not noted
            wholeNotes.erase(std::remove_if(wholeNotes.begin(), wholeNotes.end(),
                                            [](const std::string& text) {
                                                return text.find(": Fatal Error at ") != std::string::npos;
                                            }),
                             wholeNotes.end());
        }
        // The size is compared first because std::equal with three iterators would run past the
        // end of a shorter wholeNotes.
        EXPECT_TRUE(expected.size() <= wholeNotes.size() &&
                    std::equal(expected.begin(), expected.end(), wholeNotes.begin()))
            << c.name;
        // Keeps the prefix check from being too lenient: each case states whether the whole parse
        // must find something beyond what the search noted.
        EXPECT_EQ(wholeNotes.size() > expected.size(), c.wholeParseNotesMore) << c.name;
    }
}

TEST_F(XMLConfigReaderTest, DevicesAreLookedForBelowTheDocumentElementOnly) {
    tree.WriteConfig("device.xml", R"(<Device DeviceId="0x1" CoreType="R4_BigEndian"/>)");
    // The device file matches, so only the shape of the list can prevent a find. The first has
    // Devices as the document element itself, the second has no Devices, the third an empty one.
    // The fourth binds another prefix to the XInclude namespace, which shows that the include
    // element is recognised by its written name xi:include.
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
