// A Windows debugger host built with MinGW-w64: loads tolvaricflash.dll from its own directory with
// LoadLibrary, as a host does, and drives it over the scripted host against the configuration tree, with
// Windows paths throughout. <windows.h> comes first on purpose: its Yield macro must not break the
// interfaces.
//   plugin_host_tests DLL TREE CASE      (TREE: the built tree's tolvaric\flash directory)
// Each case prints what failed and the program exits with 1 when any check failed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ScriptedHost.h"
#include "tolvaric/AlgorithmStatus.h"
#include "tolvaric/HostRegisterIds.h"
#include "tolvaric/IFlashDevice2.h"

namespace {

using test_support::ScriptedHost;
using test_support::ScriptedProgram;
using Texts = std::vector<std::string>;

// Counts failed checks and lets the case go on, so one run can report several; main turns any
// nonzero count into exit code 1.
int g_failures = 0;

void Check(bool passed, const std::string& what) {
    if (!passed) {
        std::printf("FAILED: %s\n", what.c_str());
        ++g_failures;
    }
}

// 24 characters are enough: 0x, at most 16 digits and the terminator make 19. Words of 32 bits
// widen to this overload too, so vectors of either width print alike.
std::string Shown(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The quotes make an empty string or a trailing blank visible in a failure message.
std::string Shown(const std::string& text) {
    return "\"" + text + "\"";
}

// Calls itself for nested vectors, which is how a list of erase runs prints. The words 0x18000 and
// 0 come out as { 0x18000 0x0 }, and an empty vector as { }.
template <typename Item>
std::string Shown(const std::vector<Item>& items) {
    std::string shown = "{";
    for (const Item& item : items) {
        shown += " " + Shown(item);
    }
    return shown + " }";
}

// Both arguments must deduce the same type, which is why callers wrap literals in std::string or
// Texts. The message is built even when the check passes, so Shown needs an overload for whatever
// is compared.
template <typename Value>
void CheckEqual(const Value& actual, const Value& expected, const std::string& what) {
    Check(actual == expected, what + ": got " + Shown(actual) + ", expected " + Shown(expected));
}

// Bytes are told apart by the first that differs.
void CheckBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                const std::string& what) {
    // The form with four iterators stops at the end of the shorter range, so unequal lengths are
    // handled: 3 bytes that match the start of 5 expected ones are reported as differing at offset
    // 0x3.
    const auto difference = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    Check(difference.first == actual.end() && difference.second == expected.end(),
          what + ": differs at offset " + Shown(static_cast<uint64_t>(difference.first - actual.begin())));
}

std::string FullWindowsPath(const std::string& path) {
    char full[MAX_PATH];
    // The result is the length without the terminator on success, 0 on failure, and the size
    // needed when the buffer is too small. Hence both bounds in the next line; outside them the
    // path is returned as it was given.
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

// The plug-in, loaded for one case and freed at its end.
class Plugin {
  public:
    // A failed load does not throw. m_create then stays null, and the failure is counted by the
    // Check in Create.
    explicit Plugin(const std::string& file) : m_module(LoadLibraryA(file.c_str())) {
        if (m_module == nullptr) {
            std::printf("cannot load %s: error %lu\n", file.c_str(), GetLastError());
            return;
        }
        // The type comes from the declaration in the header, so the call follows its signature.
        // The step through void* keeps GCC from warning about a cast between unrelated function
        // types.
        m_create = reinterpret_cast<decltype(&CreateFlashDevice2)>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "CreateFlashDevice2")));
    }
    // Unloads the code behind any device made from it, so a device must be released first. The
    // cases declare the Plugin before the host, which makes it the last of the two to be
    // destroyed.
    ~Plugin() {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }
    // A copy would free the same module a second time.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // A device on `host`, or null (with the reason printed).
    IFlashDevice2* Create(IFlashHost& host) const {
        // Stays null when the function is not exported, so callers test the pointer before they
        // use it.
        IFlashDevice2* device = nullptr;
        const char* error = m_create != nullptr ? m_create("TV57 board", "XR4ISA", "", &host, &device)
                                                : "CreateFlashDevice2 is not exported";
        Check(error == nullptr, std::string("CreateFlashDevice2: ") + (error != nullptr ? error : ""));
        return device;
    }

  private:
    HMODULE m_module;
    decltype(&CreateFlashDevice2) m_create = nullptr;
};

// --- The scripted target: the identification words of tv5702-r4le, algorithm programs in its RAM whose runs
// --- do what the real ones do to the flash, and leave the status word where the plug-in reads it.

constexpr uint64_t kStatus = 0x08001000;        // "_pstatus", the parameter words behind it
constexpr uint64_t kProgramBlock = 0x08001200;  // "_pbuff", the programming algorithm's parameter block
constexpr uint64_t kStack = 0x08004000;
constexpr uint64_t kStackSize = 0x1000;
// ProgramLoadProgramsEachBlock compares the argument of each recorded Yield call with this.
constexpr uint32_t kYieldValue = 50;

// Word `index` of a parameter block, the words being 4 bytes apart. Word 2 of the block at kStatus
// is at 0x08001008; word 0 there is the status itself, so erase parameters begin at 1, while those
// of kProgramBlock begin at 0.
uint32_t Parameter(const ScriptedHost& host, uint64_t block, int index) {
    return host.ReadWord(block + 4 * static_cast<uint64_t>(index));
}

// Erased flash reads 0xFF here, while the cases expect 0 from bytes that nothing has written, so
// the two can be told apart.
void EraseArea(ScriptedHost& host, uint32_t address, uint32_t length) {
    host.WriteBytes(address, std::vector<uint8_t>(length, 0xFF));
}

// Takes the source buffer from word 0, the flash address from word 2 and the length from word 3.
// The copy replaces bytes outright instead of just clearing bits, so a missing erase shows in the
// bytes around a block, not in the block.
const char* ProgramChunk(ScriptedHost& host) {
    const uint32_t buffer = Parameter(host, kProgramBlock, 0);
    const uint32_t length = Parameter(host, kProgramBlock, 3);
    host.WriteBytes(Parameter(host, kProgramBlock, 2), host.ReadBytes(buffer, length));
    host.WriteWord(kStatus, TOLVARIC_STATUS_DONE);
    return nullptr;
}

// Address and length are words 1 and 2 behind the status word. Writing the status replaces word 0
// and leaves the parameters as they were.
const char* EraseSector(ScriptedHost& host) {
    EraseArea(host, Parameter(host, kStatus, 1), Parameter(host, kStatus, 2));
    host.WriteWord(kStatus, TOLVARIC_STATUS_DONE);
    return nullptr;
}

// All scripted programs share this entry point and symbol table and differ in what a run does. The
// areas must not overlap: the status word and the eight parameters behind it end at 0x08001024,
// below _presult at 0x08001100.
ScriptedProgram Algorithm(std::function<const char*(ScriptedHost&)> onRun = {}) {
    ScriptedProgram program;
    program.entryPc = 0x08000000;
    program.symbols = {
        {"ApiVersion", 0x0210},   {"_pexit", 0x08000100},
        {"_pstatus", kStatus},    {"_pbuff", kProgramBlock},
        {"__stack", kStack},      {"_STACK_SIZE", kStackSize},
        {"_presult", 0x08001100}, {"_pcntl", 0x08001310},
        {"_pcore", 0x08001314},   {"_pstart", 0x08001318},
        {"_plength", 0x0800131C}, {"_pdelay1", 0x08001320},
        {"_psa", 0x08001324},     {"useAutoEccGeneration", 0x08001300},
    };
    program.onRun = std::move(onRun);
    return program;
}

// The host of every case: tv5702-r4le's identification, the options of a quiet program load, the tree
// found through `installDirectory`.
void ServeChip(ScriptedHost& host, const std::string& installDirectory) {
    // Call this before a case sets its own options or programs: a case that needs another value
    // sets the same name again afterwards.
    host.SetInstallDirectory(installDirectory);
    host.WriteWord(0xFFFFFFF0, 0x802AAD05);
    host.WriteWord(0xFFFFE1F0, 0x57000002);
    host.SetRegister(tolvaric::kStatusRegisterId, 0);
    const std::map<std::string, std::string> options = {
        {"FlashVerboseMode", "0"},
        {"FlashDiagnostics", "0"},
        {"FlashEraseSelection", "Selected Sectors"},
        {"FlashRangeToggle", "0"},
        {"FlashCrystalFreq", "16.0"},
        {"FlashVerifySetting", "Fast Verify"},
        {"FlashBlankCheckToggle", "0"},
    };
    for (const auto& [name, value] : options) {
        host.SetOption(name, value);
    }
    for (const char* file : {"InitRuncode.alg", "wr_pll.alg", "verifyw.alg", "fverifyw.alg"}) {
        host.AddProgram(file, Algorithm());
    }
    host.AddProgram("erasew.alg", Algorithm(EraseSector));
    host.AddProgram("progw.alg", Algorithm(ProgramChunk));
}

// An error string is counted as a failure here, and `available` starts as false, so a device that
// reports an error also counts as unavailable. Callers that do not need the operations leave the
// second argument out.
bool Available(IFlashDevice2& device, const char** operations = nullptr) {
    bool available = false;
    const char* ignored = nullptr;
    const char* error = device.FlashAvailable(&available, operations != nullptr ? operations : &ignored);
    Check(error == nullptr, std::string("FlashAvailable: ") + (error != nullptr ? error : ""));
    return available;
}

// A scratch directory in the user's temporary directory, removed at the end of the case.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        // The process id keeps cases that run at the same time in separate directories.
        // GetTempPathA returns a path that ends with a backslash, so the name is appended
        // directly.
        m_path = std::string(base) + "tolvaric-" + std::to_string(GetCurrentProcessId());
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path + "\\host\\bin");
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error; an exception
        // leaving a destructor would end the program.
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The install directory a host reports when its tree lies at tolvaric\flash beside host\.
    std::string InstallDirectory() const { return m_path + "\\host\\bin\\"; }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

std::string FileText(const std::string& path) {
    // Binary mode keeps line breaks as they are, so a file can be read, edited and written back
    // without other changes. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Setting {
    std::string sDll;
    // Serves as the install directory too: going up two levels from tolvaric\flash and down into
    // tolvaric\flash again leads back to the same tree.
    std::string sTree;  // ends with a backslash
};

// --- The cases

void IdentifiedChipIsAvailable(const Setting& setting) {
    const Plugin plugin(setting.sDll);
    ScriptedHost host;
    ServeChip(host, setting.sTree);
    IFlashDevice2* device = plugin.Create(host);
    if (device == nullptr) {
        return;
    }
    const char* operations = nullptr;
    Check(Available(*device, &operations), "FlashAvailable says the identified chip has no flash");
    CheckEqual(std::string(operations != nullptr ? operations : ""),
               std::string("Erase | BlankCheck | Profile | ProfileAndCompare"), "operations");
    CheckEqual(host.ReportedErrors(), Texts{}, "reported errors");
    device->Release();
}

void MissingTreeIsNamed(const Setting& setting) {
    const Plugin plugin(setting.sDll);
    const ScratchDirectory scratch;
    ScriptedHost host;
    ServeChip(host, scratch.InstallDirectory());
    IFlashDevice2* device = plugin.Create(host);
    if (device == nullptr) {
        return;
    }
    // Available also checks that no error string came back, so a missing tree has to be an
    // ordinary "no", with the reason sent to the host.
    Check(!Available(*device), "FlashAvailable without a tree");
    CheckEqual(
        host.ReportedErrors(),
        Texts{"Error parsing tolvaric flash configuration files: The file " + scratch.InstallDirectory() +
              "..\\..\\XKTveloBurn\\configs\\veloBurnConfig.xml does not exist"},
        "reported errors");
    device->Release();
}

// A description with an undeclared attribute: the validation error that names it shows that Xerces found and
// read the schema through a drive letter, backslashes and "..\..".
void ValidationFindsTheSchemaThroughWindowsPaths(const Setting& setting) {
    const char* trace = std::getenv("TOLVARIC_TRACE");
    if (trace == nullptr) {
        Check(false, "TOLVARIC_TRACE is not set");
        return;
    }
    // Removes the trace of an earlier run, whose messages could otherwise satisfy the search
    // below.
    std::filesystem::remove(trace);
    const ScratchDirectory scratch;
    const std::string tree = scratch.Path() + "\\tolvaric\\flash";
    // The parent must exist before the copies. They give the case a tree of its own, so the edit
    // below leaves the built tree unchanged.
    std::filesystem::create_directories(tree);
    std::filesystem::copy(setting.sTree + "configs", tree + "\\configs");
    std::filesystem::copy(setting.sTree + "schemas", tree + "\\schemas");
    const std::string description = tree + "\\configs\\TV57_R4LE.xml";
    std::string text = FileText(description);
    // 8 is the length of the search text with its blank, which also keeps longer element names
    // from matching. If the element is absent, find returns npos and replace throws
    // std::out_of_range.
    text.replace(text.find("<Device "), 8, "<Device Undeclared=\"1\" ");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the plug-in reads it.
    std::ofstream(description, std::ios::binary | std::ios::trunc) << text;

    const Plugin plugin(setting.sDll);
    ScriptedHost host;
    ServeChip(host, scratch.InstallDirectory());
    IFlashDevice2* device = plugin.Create(host);
    if (device == nullptr) {
        return;
    }
    Check(Available(*device), "a validation error stops the load");
    const std::string traced = FileText(trace);
    const std::string named =
        scratch.InstallDirectory() + "..\\..\\tolvaric\\flash\\configs\\TV57_R4LE.xml: ";
    // The attribute has to be named in the same line as the path. If it is missing, the second
    // find gives npos, which is never below the end of the line, and the check fails.
    const size_t line = traced.find(named);
    Check(line != std::string::npos && traced.find("Undeclared", line) < traced.find('\n', line),
          "no validation error names the undeclared attribute under " + named + " in the trace:\n" + traced);
    device->Release();
}

using Words = std::vector<uint32_t>;

void EraseErasesTheTickedSector(const Setting& setting) {
    const Plugin plugin(setting.sDll);
    ScriptedHost host;
    ServeChip(host, setting.sTree);
    host.SetOption("FlashBank0Sector3", "1");
    // Sector 3 starts at 3 * 0x8000 = 0x18000. The fill differs from both 0xFF and 0, so the erase
    // has to change each of its bytes.
    host.WriteBytes(0x18000, std::vector<uint8_t>(0x8000, 0x5A));
    std::vector<Words> erased;  // the parameter words of each erase run
    // Takes the place of the program from ServeChip: it records words 1 to 8 of the run, then
    // erases as before. `erased` is captured by reference and must outlive the runs.
    host.AddProgram("erasew.alg", Algorithm([&erased](ScriptedHost& target) {
                        erased.emplace_back();
                        for (int index = 1; index <= 8; ++index) {
                            erased.back().push_back(Parameter(target, kStatus, index));
                        }
                        return EraseSector(target);
                    }));
    IFlashDevice2* device = plugin.Create(host);
    if (device == nullptr || !Available(*device)) {
        Check(false, "no device");
        return;
    }
    const char* error = device->PerformOperation("Erase");
    Check(error == nullptr, std::string("Erase: ") + (error != nullptr ? error : ""));
    // One inner list means exactly one erase run; a second run, even of the same sector, would
    // fail here.
    CheckEqual(erased, std::vector<Words>{{0x18000, 0x8000, 0xFFF87000, 0, 80, 0, 3, 0x80}},
               "erase runs (address, length, control register, bank, clock, -, sector, -)");
    const Texts loads = host.Calls("LoadProgram");
    Check(!loads.empty() && loads.back() == "LoadProgram(erasew.alg, TV57FlashR4LE, " + setting.sTree +
                                                "..\\..\\tolvaric\\flash\\libraries\\)",
          "algorithm loads " + Shown(loads));
    CheckBytes(host.ReadBytes(0x18000, 0x8000), std::vector<uint8_t>(0x8000, 0xFF), "sector 3 erased");
    // The bytes on either side were never written and must still read 0; an erase that ran over
    // would leave 0xFF.
    CheckBytes(host.ReadBytes(0x17FFF, 1), std::vector<uint8_t>{0}, "the byte below sector 3");
    CheckBytes(host.ReadBytes(0x20000, 1), std::vector<uint8_t>{0}, "the byte above sector 3");
    Check(host.Breakpoints().empty(), "breakpoints left");
    Check(host.OpenProgress() == 0, "progress left open");
    device->Release();
}

// Three blocks of one program load in two sectors: each sector the load touches is erased, the blocks are
// programmed where they belong, and the rest of the touched sectors is left erased.
void ProgramLoadProgramsEachBlock(const Setting& setting) {
    const Plugin plugin(setting.sDll);
    ScriptedHost host;
    ServeChip(host, setting.sTree);
    host.SetOption("FlashEraseSelection", "Necessary Sectors Only (for Program Load)");
    IFlashDevice2* device = plugin.Create(host);
    if (device == nullptr || !Available(*device)) {
        Check(false, "no device");
        return;
    }
    struct Block {
        uint32_t uiAddress;
        std::vector<uint8_t> data;
    };
    // The sizes grow with the index: 0x30, 0x30 + 0x51 = 0x81 and 0x30 + 0xA2 = 0xD2 bytes. The
    // blocks end before 0x30, 0x184 and 0x40D2, so they do not overlap, and the second starts at
    // an odd address.
    std::vector<Block> blocks = {{0x00000000, {}}, {0x00000103, {}}, {0x00004000, {}}};
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t n = 0; n < 0x30 + 0x51 * i; ++n) {
            // The patterns start at 0x11, 0x22 and 0x33, so swapped blocks would show. The last
            // one passes 0xFF and wraps to 0 through the cast.
            blocks[i].data.push_back(static_cast<uint8_t>(0x11 * (i + 1) + n));
        }
    }
    for (const Block& block : blocks) {
        const char* error = device->WriteData(block.data.data(), block.uiAddress,
                                              static_cast<uint32_t>(block.data.size()), 0);
        Check(error == nullptr, std::string("WriteData: ") + (error != nullptr ? error : ""));
    }
    // The flash is compared after this call, not after each WriteData, so the device is free to
    // hold data back until then.
    const char* error = device->NotifyEvent(0);
    Check(error == nullptr, std::string("NotifyEvent: ") + (error != nullptr ? error : ""));

    for (const Block& block : blocks) {
        CheckBytes(host.ReadBytes(block.uiAddress, block.data.size()), block.data,
                   "flash at " + Shown(block.uiAddress));
    }
    // These 0xD3 bytes were in no block: 0xFF shows that the sector was erased and that nothing
    // was programmed between the blocks.
    CheckBytes(host.ReadBytes(0x30, 0x103 - 0x30), std::vector<uint8_t>(0x103 - 0x30, 0xFF),
               "the erased bytes between the first two blocks");
    // 0 instead of 0xFF shows that a sector without data was not erased.
    CheckBytes(host.ReadBytes(0x8000, 1), std::vector<uint8_t>{0},
               "the first byte of the untouched sector 1");
    for (const std::string& entry : host.Calls("Yield")) {
        CheckEqual(entry, "Yield(" + std::to_string(kYieldValue) + ")", "yield");
    }
    // The loop above passes when there are no calls at all, so their presence is checked
    // separately.
    Check(!host.Calls("Yield").empty(), "no Yield");
    Check(host.Breakpoints().empty(), "breakpoints left");
    device->Release();
}

}  // namespace

int main(int argc, char** argv) {
    // A new case needs an entry here to be run, since the name on the command line is looked up in
    // this map.
    const std::map<std::string, void (*)(const Setting&)> cases = {
        {"IdentifiedChipIsAvailable", IdentifiedChipIsAvailable},
        {"MissingTreeIsNamed", MissingTreeIsNamed},
        {"ValidationFindsTheSchemaThroughWindowsPaths", ValidationFindsTheSchemaThroughWindowsPaths},
        {"EraseErasesTheTickedSector", EraseErasesTheTickedSector},
        {"ProgramLoadProgramsEachBlock", ProgramLoadProgramsEachBlock},
    };
    const auto chosen = argc == 4 ? cases.find(argv[3]) : cases.end();
    if (chosen == cases.end()) {
        std::printf("usage: plugin_host_tests DLL TREE CASE\n");
        // 2 sets a wrong command line or an unknown case apart from a failed check, which gives 1.
        return 2;
    }
    chosen->second(Setting{FullWindowsPath(argv[1]), FullWindowsPath(argv[2]) + "\\"});
    return g_failures == 0 ? 0 : 1;
}
