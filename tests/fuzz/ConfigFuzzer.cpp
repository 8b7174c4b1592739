// The whole configuration load as a debugger host starts it: FlashAvailable through the plug-in's
// exception-safe boundary, on a simulated chip, with the input as one file of a copy of the shipped tree.
// The first byte chooses the chip and the file that the rest of the input replaces: veloBurnConfig.xml, the
// chip's device description, veloBurnLibraries.xml or the PLL settings file of its part (read by "init").
//
// The load succeeds or fails with a text: an error text returned is one that a host call gave, an error
// reported goes through the host's ReportError and leaves the device unavailable, nothing else changes on
// the target, and files the availability does not depend on cannot take it away. The replaced file read by
// the reader's bytes entry gives what the file itself gives.
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "boundary/DefaultConverter.h"
#include "boundary/ExceptionSafeFlashDevice.h"
#include "boundary/FlashTolvaric.h"
#include "common/Platform.h"
#include "config/XMLConfigReader.h"
#include "hostkit/ForwardingHost.h"
#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"

namespace {

using FlashDevice =
    ExceptionSafeFlashDevice<Detail::DefaultConverter<unsigned int>, FlashTolvaric, unsigned char>;

constexpr const char* kOperations = "Erase | BlankCheck | Profile | ProfileAndCompare";
constexpr const char* kReportPrefix = "Error parsing tolvaric flash configuration files: ";

struct ChipCase {
    const char* chip;
    const char* cpu;
    const char* deviceFile;
    const char* pllFile;  // below configs/, with '/' between pieces
};

constexpr ChipCase kChips[] = {
    {"tv5701-r4be", "XR4ISA", "TV57_R4BE.xml", "FMzPLL/160.xml"},
    {"tv5702-r4le", "XR4ISA", "TV57_R4LE.xml", "FMzPLL/160.xml"},
    {"tv5703-m3be", "XM3ISA", "TV57_M3BE.xml", "FMzPLL/80.xml"},
};
constexpr size_t kChipCount = std::size(kChips);

enum class TreeFile { kConfigList, kDeviceDescription, kLibraryList, kPllSettings };
constexpr unsigned kTreeFileCount = 4;

std::string FileName(const ChipCase& chip, TreeFile file) {
    switch (file) {
        case TreeFile::kConfigList:
            return "veloBurnConfig.xml";
        case TreeFile::kDeviceDescription:
            return chip.deviceFile;
        case TreeFile::kLibraryList:
            return "veloBurnLibraries.xml";
        default:
            return chip.pllFile;
    }
}

// The schema the load validates the file against.
std::string SchemaOf(TreeFile file) {
    return file == TreeFile::kConfigList    ? ""
           : file == TreeFile::kPllSettings ? "PllConfig.xsd"
                                            : "veloBurnConfig.xsd";
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteContents(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    FUZZ_CHECK(out.flush(), "cannot write " + path);
}

// The shipped configuration files and schemas with the built algorithm libraries, in a temporary directory
// removed at exit; the install directory is laid out so that the plug-in finds the copy as its tree.
class TreeCopy {
  public:
    TreeCopy() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolvaric-config-fuzz-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary directory");
        m_root = pattern;
        const std::filesystem::path tree = m_root / "tolvaric" / "flash";
        std::filesystem::create_directories(tree);
        for (const char* folder : {"configs", "schemas"}) {
            std::filesystem::copy(std::string(TOLVARIC_SHIPPED_TREE) + folder, tree / folder,
                                  std::filesystem::copy_options::recursive);
        }
        std::filesystem::create_directory_symlink(sim::BuiltTreeDirectory() + "libraries",
                                                  tree / "libraries");
        m_sInstallDirectory = tree.string() + kPathSeparator;
    }
    ~TreeCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TreeCopy(const TreeCopy&) = delete;
    TreeCopy& operator=(const TreeCopy&) = delete;

    const std::string& InstallDirectory() const { return m_sInstallDirectory; }
    std::string ConfigDirectory() const { return m_sInstallDirectory + DirectoryPiece("configs"); }
    std::string SchemaDirectory() const { return m_sInstallDirectory + DirectoryPiece("schemas"); }

  private:
    std::filesystem::path m_root;
    std::string m_sInstallDirectory;
};

// One file of the tree holding the input, its shipped content back however the input ends.
class Replacement {
  public:
    Replacement(std::string path, const std::string& text)
        : m_sPath(std::move(path)), m_sOriginal(Contents(m_sPath)) {
        WriteContents(m_sPath, text);
    }
    ~Replacement() { WriteContents(m_sPath, m_sOriginal); }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

  private:
    std::string m_sPath;
    std::string m_sOriginal;
};

// The chip's host, noting every error text that a call which may fail returned: the only texts a load may
// give back as its own.
class WatchingHost : public hostkit::ForwardingHost {
  public:
    using ForwardingHost::ForwardingHost;

    const char* Reset(uint32_t mode) override { return Note(ForwardingHost::Reset(mode)); }
    const char* ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                           uint64_t width) override {
        return Note(ForwardingHost::ReadMemory(buffer, count, address, page, width));
    }
    const char* GetRegisterId(const char* name, uint64_t* id) override {
        return Note(ForwardingHost::GetRegisterId(name, id));
    }
    const char* ReadRegister(uint64_t id, uint64_t* value) override {
        return Note(ForwardingHost::ReadRegister(id, value));
    }
    const char* ReportError(const char* text) override {
        m_vReported.emplace_back(text);
        return Note(ForwardingHost::ReportError(text));
    }

    bool Returned(const std::string& text) const {
        return std::find(m_vReturned.begin(), m_vReturned.end(), text) != m_vReturned.end();
    }
    const std::vector<std::string>& Reported() const { return m_vReported; }

  private:
    const char* Note(const char* error) {
        if (error != nullptr) {
            m_vReturned.emplace_back(error);
        }
        return error;
    }

    std::vector<std::string> m_vReturned;
    std::vector<std::string> m_vReported;
};

// Everything the fuzzing needs once: Xerces initialised as a host does, the tree, and per chip one simulated
// device that loads only read and one for "init", which changes the target.
struct Fixture {
    Fixture() {
        for (const ChipCase& chip : kChips) {
            loadDevices.push_back(std::make_unique<sim::SimulatedDevice>(sim::LoadShippedChip(chip.chip)));
            initDevices.push_back(std::make_unique<sim::SimulatedDevice>(sim::LoadShippedChip(chip.chip)));
        }
    }

    TreeCopy tree;
    std::vector<std::unique_ptr<sim::SimulatedDevice>> loadDevices;
    std::vector<std::unique_ptr<sim::SimulatedDevice>> initDevices;
};

Fixture* g_fixture = nullptr;

void SetFlashOptions(sim::SimHost& host) {
    const std::pair<const char*, const char*> options[] = {
        {"FlashResetOnConnect", "0"}, {"FlashVerboseMode", "0"},   {"FlashDiagnostics", "0"},
        {"FlashCrystalFreq", "16.0"}, {"FlashTimeoutValue", "20"},
    };
    for (const auto& [name, value] : options) {
        host.SetOption(name, value);
    }
}

// The bytes entry and the file it stands for give the same outcome, texts and diagnostics.
void CheckBytesEntry(const std::string& name, const std::string& bytes, const std::string& schema) {
    const TreeCopy& tree = g_fixture->tree;
    XMLConfigReader fromFile(tree.SchemaDirectory(), tree.ConfigDirectory());
    XMLConfigReader fromBytes(tree.SchemaDirectory(), tree.ConfigDirectory());
    const std::string fileResult = fromFile.ParseFile(name, schema);
    FUZZ_CHECK(fromBytes.ParseBytes(name, bytes, schema) == fileResult, fileResult);
    FUZZ_CHECK(fromBytes.Diagnostics() == fromFile.Diagnostics(), "the diagnostics differ");
    FUZZ_CHECK(fromBytes.RootAttribute("Library") == fromFile.RootAttribute("Library"),
               "the documents differ");
}

void CheckLoad(const ChipCase& chip, TreeFile file, sim::SimulatedDevice& device) {
    sim::SimHost simHost(device, g_fixture->tree.InstallDirectory());
    SetFlashOptions(simHost);
    WatchingHost host(simHost);
    FlashDevice flash(&host, "TV57 board", chip.cpu, "");

    bool available = false;
    const char* operations = nullptr;
    const char* error = flash.FlashAvailable(&available, &operations);
    if (error != nullptr) {
        FUZZ_CHECK(*error != '\0', "an empty error text");
        FUZZ_CHECK(host.Returned(error), std::string("an error text no host call gave: ") + error);
    } else {
        FUZZ_CHECK(operations != nullptr && std::string(operations) == kOperations, "the operations text");
    }
    FUZZ_CHECK(host.Reported().size() <= 1, "more than one error reported");
    for (const std::string& report : host.Reported()) {
        FUZZ_CHECK(report.rfind(kReportPrefix, 0) == 0, report);
        FUZZ_CHECK(!available, "available after a reported error: " + report);
    }
    const hostkit::CallCounters& calls = simHost.Counters();
    for (const char* change :
         {"WriteMemory", "WriteRegister", "Run", "Reset", "LoadProgram", "SetBreakpoint"}) {
        FUZZ_CHECK(calls.Calls(change) == 0, std::string("the load called ") + change);
    }
    if (file != TreeFile::kLibraryList && file != TreeFile::kPllSettings) {
        return;
    }
    FUZZ_CHECK(error == nullptr && available && host.Reported().empty(),
               "a file the availability does not depend on made the device unavailable");
    if (file == TreeFile::kPllSettings) {
        // Settings that name nothing usable leave the PLL words as they were: initialisation goes on. A file
        // that cannot be read to its end stops it, reported once and returned with the same text.
        const char* initError = flash.PerformOperation("init");
        if (initError != nullptr) {
            FUZZ_CHECK(std::string(initError).rfind(kReportPrefix, 0) == 0,
                       std::string("init failed: ") + initError);
            FUZZ_CHECK(host.Reported().size() == 1 && host.Reported().front() == initError,
                       std::string("init failed unreported: ") + initError);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    static Fixture fixture;
    g_fixture = &fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t chipIndex = data[0] / kTreeFileCount % kChipCount;
    const auto file = static_cast<TreeFile>(data[0] % kTreeFileCount);
    const ChipCase& chip = kChips[chipIndex];
    const std::string name = FileName(chip, file);
    const std::string bytes = fuzz::Text(data + 1, size - 1);
    const Replacement replacement(g_fixture->tree.ConfigDirectory() + name, bytes);
    CheckBytesEntry(name, bytes, SchemaOf(file));
    CheckLoad(chip, file,
              file == TreeFile::kPllSettings ? *g_fixture->initDevices[chipIndex]
                                             : *g_fixture->loadDevices[chipIndex]);
    return 0;
}
