/*
 * Loads flash configurations from directory trees on disk and checks what a device keeps, reports
 * to its host and logs. LoadConfigurationTest writes a small tree of three linked files and sets
 * the target words that identify its device; a test then changes a file, an option or a word and
 * calls FlashAvailable(), which reloads the configuration at that moment. Results are read back
 * from the device's fields and from the host's recorded errors. DamagedTreeTest reuses that setup
 * on a copy of the shipped tree, with one Damage applied before the first load, because a failed
 * reload can leave earlier records in place.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "CapturingLogger.h"
#include "ConfigTree.h"
#include "DeviceFixture.h"

using config_test::ConfigTree;
using test_support::CapturingLogger;
using test_support::DeviceFixture;
using test_support::FailureText;

namespace {

// The include is relative to the list, so device.xml has to lie in the same configuration
// directory.
constexpr const char* kList = R"(<veloBurnConfig xmlns:xi="http://www.w3.org/2001/XInclude"><Devices>
    <xi:include href="device.xml"/></Devices></veloBurnConfig>)";

constexpr const char* kDevice = R"(<Device DeviceId="0x802AAD05" CoreType="R4_LittleEndian" Library="Lib">
  <CommonParameters><Initialization><InitRegisters Register="0xFFFFFF48" Value="0x1"/>
    <InitCode><Code>S7050803FF00F0</Code></InitCode></Initialization></CommonParameters>
  <Part Name="Mine"><RegisterId Address="0xFFFFE1F0" Value="0x02" Mask="0xFF"/>
    <Parameters><PllFrequency PllType="FMzPLL" Frequency="80"/><MemoryMap><Flash>
      <Bank Number="0" StartAddress="0" EndAddress="0xFFFF">
        <Sector Number="0" Type="Flash" StartAddress="0" Length="0x10000"><Correction Type="ECC"/></Sector>
      </Bank></Flash></MemoryMap></Parameters></Part>
</Device>)";

// Versions are read as hexadecimal, so this one is expected as 0x0210.
constexpr const char* kLibraries = R"(<Libraries><Library Name="Lib" Version="0x0210"/></Libraries>)";

class LoadConfigurationTest : public DeviceFixture {
  protected:
    // Nothing is loaded here. The first load happens when a test calls FlashAvailable(), so a test
    // can still remove files or change target words beforehand.
    LoadConfigurationTest() {
        host.SetInstallDirectory(tree.InstallDirectory());
        host.WriteWord(0xFFFFFFF0, 0x802AAD05);
        host.WriteWord(0xFFFFE1F0, 0x02);
        tree.WriteConfig("veloBurnConfig.xml", kList);
        tree.WriteConfig("device.xml", kDevice);
        tree.WriteConfig("veloBurnLibraries.xml", kLibraries);
    }

    // The base directory exactly as the load composes it: the install directory, "..", "..", then `layout`.
    static std::string ComposedBase(const std::string& installDirectory,
                                    std::initializer_list<const char*> layout) {
        // The ".." pieces stay in the text and are not resolved, because the device's fields and
        // messages are compared with the path as text. An install directory X/host/bin/ with the
        // layout tolvaric, flash gives X/host/bin/../../tolvaric/flash/.
        std::string base = installDirectory + DirectoryPiece("..") + DirectoryPiece("..");
        for (const char* piece : layout) {
            base += DirectoryPiece(piece);
        }
        return base;
    }
    std::string ComposedBase() const { return ComposedBase(tree.InstallDirectory(), {"tolvaric", "flash"}); }

    ConfigTree tree;
};

// The expected values follow the links between the files: the identification word selects
// device.xml, that file names the library "Lib", the library list gives its version, and the part
// register selects "Mine".
TEST_F(LoadConfigurationTest, SmallTreeGivesAnAvailableDeviceWithItsRecords) {
    EXPECT_TRUE(device->FlashAvailable());
    EXPECT_EQ(device->m_sConfigFile, "device.xml");
    EXPECT_EQ(device->m_sLibrary, "Lib");
    EXPECT_EQ(device->m_uiLibraryVersion, 0x0210u);
    EXPECT_EQ(device->m_sPartName, "Mine");
    EXPECT_EQ(device->m_sConfigDirectory, ComposedBase() + DirectoryPiece("configs"));
    EXPECT_EQ(device->m_sSchemaDirectory, ComposedBase() + DirectoryPiece("schemas"));
    EXPECT_EQ(device->m_sLibraryDirectory, ComposedBase() + DirectoryPiece("libraries"));
    EXPECT_EQ(device->m_vSectors.size(), 1u);
    EXPECT_TRUE(host.ReportedErrors().empty());
}

TEST_F(LoadConfigurationTest, EmptyTargetNameResetsWhenAskedAndReadsNothing) {
    host.SetOption("FlashResetOnConnect", std::string("1"));
    FlashTolvaric unnamed(&host, "", "XR4ISA", "");
    EXPECT_FALSE(unnamed.FlashAvailable());
    // The whole journal is compared, so a single memory read would fail the test. The option is
    // fetched twice before the one reset.
    EXPECT_EQ(host.Journal(), (std::vector<std::string>{"GetProperty(FlashResetOnConnect)",
                                                        "GetProperty(FlashResetOnConnect)", "Reset(1)"}));
    EXPECT_EQ(unnamed.m_sConfigDirectory, "");
}

TEST_F(LoadConfigurationTest, OnlyTheExactTextOneResetsOnConnect) {
    // The comparison is by exact text: "true" and a "1" with a leading space do not reset. The
    // null entry stands for an option that is not set at all.
    const std::pair<const char*, size_t> cases[] = {{"1", 1}, {"true", 0}, {" 1", 0}, {"0", 0}, {nullptr, 0}};
    for (const auto& [value, resets] : cases) {
        // Clears the modes of the previous case, so that the size below counts the resets of this
        // call alone.
        host.resetModes.clear();
        if (value != nullptr) {
            host.SetOption("FlashResetOnConnect", std::string(value));
        } else {
            // The previous case left the option at "0"; without the removal, this case would test
            // "0" a second time.
            host.RemoveProperty("FlashResetOnConnect");
        }
        device->FlashAvailable();
        EXPECT_EQ(host.resetModes.size(), resets) << (value ? value : "absent");
    }
    host.SetOption("FlashResetOnConnect", std::string("1"));
    // The host counts calls over its whole life: the "1" case made the first reset, so the next
    // one is number 2. Its failure passes through FlashAvailable() to the caller.
    host.FailOn("Reset", 2, "reset refused");
    EXPECT_EQ(FailureText([&] { device->FlashAvailable(); }), "reset refused");
}

// With no earlier load there are no records to fall back on, so the device is unavailable.
// FailedListParseKeepsTheEarlierConfiguration removes the same file after a good load and gets
// true.
TEST_F(LoadConfigurationTest, MissingDeviceListIsReportedWithTheComposedPath) {
    boost::filesystem::remove(tree.ConfigDirectory() + "veloBurnConfig.xml");
    EXPECT_FALSE(device->FlashAvailable());
    EXPECT_EQ(host.ReportedErrors(),
              (std::vector<std::string>{"Error parsing tolvaric flash configuration files: The file " +
                                        ComposedBase() + DirectoryPiece("configs") +
                                        "veloBurnConfig.xml does not exist"}));
}

TEST_F(LoadConfigurationTest, FailingReportIsRaised) {
    boost::filesystem::remove(tree.ConfigDirectory() + "veloBurnConfig.xml");
    // A parse error normally ends in a report and a false result. When the report itself fails,
    // that failure reaches the caller instead.
    host.FailOn("ReportError", 1, "host busy");
    EXPECT_EQ(FailureText([&] { device->FlashAvailable(); }), "host busy");
}

TEST_F(LoadConfigurationTest, FailedListParseKeepsTheEarlierConfiguration) {
    // The first load has to succeed, as its records are what the second call must still find.
    ASSERT_TRUE(device->FlashAvailable());
    boost::filesystem::remove(tree.ConfigDirectory() + "veloBurnConfig.xml");
    EXPECT_TRUE(device->FlashAvailable());
    EXPECT_EQ(device->m_sConfigFile, "device.xml");
    EXPECT_EQ(device->m_vBanks.size(), 1u);
    EXPECT_EQ(host.ReportedErrors().size(), 1u);
}

TEST_F(LoadConfigurationTest, DeviceFileReadInPartOnReloadIsReportedAndKeepsTheEarlierRecords) {
    ASSERT_TRUE(device->FlashAvailable());
    // The text is cut in front of the Part element, which leaves Device open after three full
    // lines and two spaces. That is the position (4, 3) in the message below.
    tree.WriteConfig("device.xml", std::string(kDevice).substr(0, std::string(kDevice).find("<Part ")));
    device->FlashAvailable();
    EXPECT_EQ(host.ReportedErrors(),
              (std::vector<std::string>{"Error parsing tolvaric flash configuration files: " +
                                        ComposedBase() + DirectoryPiece("configs") +
                                        "device.xml: Fatal Error at (4, 3): input ended before all started "
                                        "tags were ended; last tag started is 'Device'"}));
    // The library, part and sector come from the first load. None of them may be emptied or half
    // replaced by what was read before the cut.
    EXPECT_EQ(device->m_sConfigFile, "device.xml");
    EXPECT_EQ(device->m_sLibrary, "Lib");
    EXPECT_EQ(device->m_sPartName, "Mine");
    EXPECT_EQ(device->m_vSectors.size(), 1u);
}

TEST_F(LoadConfigurationTest, UnknownDeviceIsUnavailableAndNotReported) {
    host.WriteWord(0xFFFFFFF0, 0x802AAD85);  // bits 3 to 7 are ignored: still the same identifier
    EXPECT_TRUE(device->FlashAvailable());
    // No Device element has this identifier. That is a normal outcome and not a parse error, so
    // the load replaces the earlier file name with an empty one and reports nothing.
    host.WriteWord(0xFFFFFFF0, 0x00028000);
    // Created after the first load, so it cannot hold that load's lines.
    CapturingLogger logger;
    EXPECT_FALSE(device->FlashAvailable());
    EXPECT_EQ(device->m_sConfigFile, "");
    EXPECT_TRUE(host.ReportedErrors().empty());
    EXPECT_TRUE(logger.Contains("1: Device ID: 0x00028000"));
    EXPECT_TRUE(logger.Contains("1: Configuration XML file to use: "));
}

TEST_F(LoadConfigurationTest, LoadTracesTheIdentification) {
    CapturingLogger logger;
    device->FlashAvailable();
    for (const char* line : {"1: Device ID: 0x802AAD05", "1: Configuration XML file to use: device.xml",
                             "1: Name of Part to use: Mine", "3: FlashTolvaric::FlashAvailable() = 1"}) {
        EXPECT_TRUE(logger.Contains(line)) << line;
    }
    // 0x03 under the mask 0xFF is not the 0x02 that "Mine" asks for, so no part matches. The load
    // goes on with the name "default" and no part index.
    host.WriteWord(0xFFFFE1F0, 0x03);
    device->FlashAvailable();
    EXPECT_TRUE(logger.Contains("1: Name of Part to use: default"));
    EXPECT_EQ(device->m_uiPartIndex, kNoPartIndex);
}

TEST_F(LoadConfigurationTest, TargetReadFailuresEndTheLoad) {
    // One load reads the identification word first and the part register second. Read 1 fails here
    // and ends the first load; the second load then makes reads 2 and 3, so failing number 3 hits
    // the part register.
    host.FailOn("ReadMemory", 1, "identification word unreadable");
    EXPECT_EQ(FailureText([&] { device->FlashAvailable(); }), "identification word unreadable");
    host.FailOn("ReadMemory", 3, "part register unreadable");
    EXPECT_EQ(FailureText([&] { device->FlashAvailable(); }), "part register unreadable");
}

TEST_F(LoadConfigurationTest, MissingLibraryListLeavesTheVersionAndSearchesTheDeviceFile) {
    boost::filesystem::remove(tree.ConfigDirectory() + "veloBurnLibraries.xml");
    EXPECT_TRUE(device->FlashAvailable());
    // The version keeps its 0, and the missing list neither makes the device unavailable nor
    // counts as an error.
    EXPECT_EQ(device->m_uiLibraryVersion, 0u);
    // The 9 characters of "</Device>" are replaced by a Library element followed by the same end
    // tag. Its version "77" has no prefix and is still read as hexadecimal, giving 0x77.
    tree.WriteConfig("device.xml",
                     std::string(kDevice).replace(std::string(kDevice).find("</Device>"), 9,
                                                  R"(<Library Name="Lib" Version="77"/></Device>)"));
    device->FlashAvailable();
    EXPECT_EQ(device->m_uiLibraryVersion, 0x77u);
    EXPECT_TRUE(host.ReportedErrors().empty());
}

TEST_F(LoadConfigurationTest, PlainFileAtTheFirstCandidateSelectsTheOlderLayout) {
    test_support::TempDirectory installation;
    // The composed path runs through host/bin before it climbs back with "..", so these
    // directories must exist for the path to resolve.
    installation.MakeDirectory("host/bin");
    // The path of the first candidate exists but is no directory. Existence alone must not select
    // it, so the load moves on to XKTveloBurn.
    installation.WriteFile("tolvaric/flash", "not a directory");
    installation.WriteFile("XKTveloBurn/configs/veloBurnConfig.xml", kList);
    installation.WriteFile("XKTveloBurn/configs/device.xml", kDevice);
    const std::string install = installation.Path() + DirectoryPiece("host") + DirectoryPiece("bin");
    host.SetInstallDirectory(install);
    EXPECT_TRUE(device->FlashAvailable());
    EXPECT_EQ(device->m_sConfigDirectory, ComposedBase(install, {"XKTveloBurn"}) + DirectoryPiece("configs"));
    EXPECT_EQ(device->m_sLibraryDirectory,
              ComposedBase(install, {"XKTveloBurn"}) + DirectoryPiece("libraries"));
}

TEST_F(LoadConfigurationTest, FailingStatusQueryIsRaised) {
    // A directory that is merely missing would count as not found. A name of 5000 characters is
    // longer than the file system accepts, so the status query itself fails and throws.
    host.SetInstallDirectory(tree.Root() + std::string(5000, 'd') + DirectoryPiece(""));
    EXPECT_NE(FailureText([&] { device->FlashAvailable(); }).find("filesystem error: status"),
              std::string::npos);
    // The exception goes to the caller directly and is not turned into a host report.
    EXPECT_TRUE(host.ReportedErrors().empty());
}

// --- Damaged copies of the shipped tree
// --------------------------------------------------------------------------

struct Damage {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*apply)(const ConfigTree& tree);
    const char* reported;  // after the report's prefix; "" when nothing is reported
    // The expected result of FlashAvailable().
    bool available;
    // The number of sector records after the load, 0 when the load leaves the device without a
    // configuration.
    size_t sectors;
    std::vector<const char*> diagnostics;  // "{configs}" and "{schemas}" stand for the composed directories
};

// Changes the first occurrence only. If `from` does not occur, replace() throws std::out_of_range,
// so a damage that no longer fits the shipped file fails its test instead of leaving the file
// intact.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

std::string WithVersion15(std::string text) {
    return Replaced(std::move(text), R"(<?xml version="1.0" encoding="UTF-8"?>)", R"(<?xml version="1.5"?>)");
}

// Ten levels of entities that each name the one below ten times, the last one used in the init code.
std::string WithNestedEntities(std::string text) {
    // l0 is plain text and l1 is "&l0;" ten times. Fully expanded, l9 would take 1 + 10 + ... +
    // 10^9 expansions, so a small file passes the parser's limit of 1000 at once.
    std::string declarations = "<!DOCTYPE Device [\n<!ENTITY l0 \"lol\">\n";
    for (int level = 1; level < 10; ++level) {
        std::string references;
        for (int i = 0; i < 10; ++i) {
            references += "&l" + std::to_string(level - 1) + ";";
        }
        declarations += "<!ENTITY l" + std::to_string(level) + " \"" + references + "\">\n";
    }
    // A document type declaration has to follow the XML declaration and precede the root element,
    // so it goes right behind the first "?>".
    const size_t declarationEnd = text.find("?>") + 2;
    text.insert(declarationEnd, "\n" + declarations + "]>");
    return Replaced(std::move(text), "<Code>S7050803FF00F0</Code>", "<Code>&l9;</Code>");
}

// The table separates two ways a problem surfaces. A list or device file that breaks off while
// being read is reported to the host and leaves no sectors. A damaged library list, a missing
// schema or a value the schema rejects leaves the device usable and only adds diagnostics. A
// device file of version 1.5 lies between: a diagnostic, no report, and an unavailable device.
// Diagnostics are compared in order, so they must be listed in the order they arise.
const Damage kDamages[] = {
    {"ListNotWellFormed",
     [](const ConfigTree& tree) {
         // The start tag remains Devices, so the end tag no longer matches and the list is not
         // well-formed.
         tree.EditConfig("veloBurnConfig.xml", [](std::string text) {
             return Replaced(std::move(text), "</Devices>", "</Device>");
         });
     },
     "{configs}veloBurnConfig.xml: Fatal Error at (8, 5): expected end of tag 'Devices'",
     false,
     0,
     {}},
    {"ListOfVersion15",
     [](const ConfigTree& tree) { tree.EditConfig("veloBurnConfig.xml", WithVersion15); },
     "{configs}veloBurnConfig.xml: Fatal Error at (0, 0): implementation does not support the requested type "
     "of object or operation",
     false,
     0,
     {}},
    {"DeviceCutShort",
     [](const ConfigTree& tree) {
         // The closing quote in the search text keeps numbers such as 10 from matching. Bank is
         // still open at the cut, hence the tag named in the message.
         tree.EditConfig("TV57_R4LE.xml",
                         [](std::string text) { return text.substr(0, text.find(R"(<Sector Number="1")")); });
     },
     "{configs}TV57_R4LE.xml: Fatal Error at (53, 15): input ended before all started tags were ended; last "
     "tag started is 'Bank'",
     false,
     0,
     {}},
    {"DeviceOfVersion15",
     [](const ConfigTree& tree) { tree.EditConfig("TV57_R4LE.xml", WithVersion15); },
     "",
     false,
     0,
     {"{configs}TV57_R4LE.xml: Fatal Error at (0, 0): implementation does not support the requested type of "
      "object or operation"}},
    {"NestedEntitiesInInitCode",
     [](const ConfigTree& tree) { tree.EditConfig("TV57_R4LE.xml", WithNestedEntities); },
     "{configs}TV57_R4LE.xml: Fatal Error at (31, 19): parser has encountered more than '1000' entity "
     "expansions in the document; this is the limit imposed by the application",
     false,
     0,
     {}},
    {"LibraryListCutShort",
     [](const ConfigTree& tree) {
         // 200 characters end inside a Library start tag, which makes the error fatal for this
         // file but not for the load.
         tree.EditConfig("veloBurnLibraries.xml", [](std::string text) { return text.substr(0, 200); });
     },
     "",
     true,
     46,
     {"{configs}veloBurnLibraries.xml: Fatal Error at (4, 50): unterminated start tag 'Library'"}},
    {"SchemasMissing",
     [](const ConfigTree& tree) { std::filesystem::remove_all(tree.SchemaDirectory()); },
     "",
     true,
     46,
     {"{configs}TV57_R4BE.xml: not validated: the schema {schemas}veloBurnConfig.xsd cannot be read",
      "{configs}TV57_R4LE.xml: not validated: the schema {schemas}veloBurnConfig.xsd cannot be read",
      "{configs}veloBurnLibraries.xml: not validated: the schema {schemas}veloBurnConfig.xsd cannot be "
      "read"}},
    {"SectorStartAddressNotHex",
     [](const ConfigTree& tree) {
         tree.EditConfig("TV57_R4LE.xml", [](std::string text) {
             // The search for the address starts at this part, so the same address in an earlier
             // part stays as it is.
             const size_t part = text.find(R"(<Part Name="TV5702")");
             const std::string address = R"(StartAddress="0x00008000")";
             return text.replace(text.find(address, part), address.size(), R"(StartAddress="zzz")");
         });
     },
     "",
     true,
     46,
     {"{configs}TV57_R4LE.xml: Error at (222, 82): value 'zzz' does not match regular expression facet "
      "'(0[xX])?[0-9A-Fa-f]{1,8}'"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage.
// Without it, a failure message would show the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class DamagedTreeTest : public LoadConfigurationTest, public ::testing::WithParamInterface<Damage> {
  protected:
    // The base constructor has already run, so the shipped files are copied over the small tree.
    // The target words it set remain, and they identify a device of the shipped list as well.
    DamagedTreeTest() { tree.CopyShippedTree(); }

    // `text` with the placeholders for the directories as the load composes them.
    std::string Expanded(std::string text) const {
        for (const char* folder : {"configs", "schemas"}) {
            const std::string placeholder = std::string("{") + folder + "}";
            // Each pass searches from the start again and ends once no placeholder is left.
            // "{configs}a.xml" becomes the composed base, then "configs" with its separator, then
            // "a.xml".
            for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
                text.replace(at, placeholder.size(), ComposedBase() + DirectoryPiece(folder));
            }
        }
        return text;
    }
};

TEST_P(DamagedTreeTest, FileReadInPartFailsTheLoadOtherProblemsBecomeDiagnostics) {
    const Damage& damage = GetParam();
    damage.apply(tree);
    EXPECT_EQ(device->FlashAvailable(), damage.available);
    std::vector<std::string> reported;
    // With an empty text the vector stays empty, and the comparison below then demands that the
    // host received no report.
    if (*damage.reported != '\0') {
        reported.push_back("Error parsing tolvaric flash configuration files: " + Expanded(damage.reported));
    }
    EXPECT_EQ(host.ReportedErrors(), reported);
    std::vector<std::string> diagnostics;
    for (const char* diagnostic : damage.diagnostics) {
        diagnostics.push_back(Expanded(diagnostic));
    }
    // The reader must still exist after a failed load, since its diagnostics are read here in
    // those cases too.
    EXPECT_EQ(device->m_pConfigReader->Diagnostics(), diagnostics);
    EXPECT_EQ(device->m_vSectors.size(), damage.sectors);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedTreeTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace
