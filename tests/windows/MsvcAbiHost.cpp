// A debugger host built for the MSVC ABI (clang, x86_64-pc-windows-msvc, no C or C++ runtime, linked with
// lld-link), as a host built by Microsoft's compiler sees the plug-in that MinGW-w64 built. It calls every
// slot of IFlashDevice2 and checks that every IFlashHost callback arrives with the right arguments; the
// reserved slots must never be called. The page of WriteData goes in a 64-bit stack slot whose upper bits
// are set, as an MSVC caller may leave them: the plug-in must read exactly 16 bits.
//   TOLVARIC_PLUGIN_DLL=... TOLVARIC_TREE=... msvc_abi_host      (TREE: the built tree's tolvaric/flash)
// Exits with 0 when every check passed, 1 when one failed.
#include "tolvaric/AlgorithmStatus.h"
#include "tolvaric/HostRegisterIds.h"
#include "tolvaric/IFlashDevice2.h"

// Windows keeps long at 32 bits on x86_64 too, so this has the width of the DWORD in the system
// calls below.
typedef unsigned long Dword;
typedef void* Handle;
// The type of a sizeof expression is size_t by definition, so no C header is needed for it.
typedef decltype(sizeof 0) size_t;

extern "C" {
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) int __stdcall FreeLibrary(Handle module);
__declspec(dllimport) Dword __stdcall GetEnvironmentVariableA(const char* name, char* buffer, Dword size);
__declspec(dllimport) Dword
    __stdcall GetFullPathNameA(const char* path, Dword size, char* buffer, char** file);
__declspec(dllimport) Dword __stdcall GetLastError();
__declspec(dllimport) void* __stdcall GetProcAddress(Handle module, const char* name);
__declspec(dllimport) Handle __stdcall GetStdHandle(Dword which);
__declspec(dllimport) Handle __stdcall LoadLibraryA(const char* file);
__declspec(dllimport) int __stdcall WriteFile(Handle file, const void* bytes, Dword count, Dword* written,
                                              void* overlapped);

// What the compiler may call on its own without a runtime.
void* memset(void* target, int value, size_t count) {
    // The volatile access keeps the optimizer from recognizing the loop as a fill and replacing it
    // with a call to memset, which would be this function calling itself.
    volatile unsigned char* bytes = static_cast<unsigned char*>(target);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(value);
    }
    return target;
}
void* memcpy(void* target, const void* source, size_t count) {
    // Volatile for the same reason as in memset; one volatile side is enough to keep the loop a
    // loop.
    volatile unsigned char* to = static_cast<unsigned char*>(target);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return target;
}
// The MSVC ABI puts this function in the vtable slots of pure virtual functions. Exit code 3 tells
// such a call from a failed check (1) and a missing environment variable (2).
int _purecall() {
    ExitProcess(3);
    return 0;
}
}

namespace {

// --- Text without a runtime

constexpr Dword kStandardOutput = static_cast<Dword>(-11);
// Counts the final NUL, so a Text holds at most 599 characters.
constexpr int kTextSize = 600;

int Length(const char* text) {
    int length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// The loop stops at the first difference or at the end of left, and the last comparison is true
// only when both texts end there: "ab" and "abc" stop at 2 with NUL against 'c', so they differ.
bool Same(const char* left, const char* right) {
    int i = 0;
    for (; left[i] != '\0' && left[i] == right[i]; ++i) {
    }
    return left[i] == right[i];
}

// Needs no length: where text is the shorter one, its NUL differs from the character of start, and
// the loop ends before it reads further.
bool StartsWith(const char* text, const char* start) {
    for (int i = 0; start[i] != '\0'; ++i) {
        if (text[i] != start[i]) {
            return false;
        }
    }
    return true;
}

// The length is compared first, so that the pointer never lands before the beginning of text.
bool EndsWith(const char* text, const char* end) {
    const int length = Length(text);
    const int endLength = Length(end);
    return length >= endLength && Same(text + length - endLength, end);
}

// A bounded text that pieces are appended to.
struct Text {
    char sText[kTextSize] = {};
    int iLength = 0;

    Text& operator<<(const char* piece) {
        // What does not fit is cut off without a report; the bound leaves room for the NUL written
        // after the loop.
        for (int i = 0; piece[i] != '\0' && iLength < kTextSize - 1; ++i) {
            sText[iLength++] = piece[i];
        }
        sText[iLength] = '\0';
        return *this;
    }
    // Appends the value in hexadecimal without leading zeros. Zeros are skipped while count is
    // still 2, that is, while no digit is out: 0x1A0 gives 1, A and then its final 0. The last
    // digit is written in any case, so 0 becomes "0x0". The array fits "0x", 16 digits and the
    // NUL.
    Text& operator<<(uint64_t value) {
        char digits[19] = "0x";
        int count = 2;
        for (int shift = 60; shift >= 0; shift -= 4) {
            const unsigned digit = static_cast<unsigned>(value >> shift) & 0xF;
            if (digit != 0 || count > 2 || shift == 0) {
                digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
            }
        }
        digits[count] = '\0';
        return *this << digits;
    }
};

void Print(const char* text) {
    // WriteFile requires a place for the written count when it gets no OVERLAPPED structure.
    Dword written = 0;
    WriteFile(GetStdHandle(kStandardOutput), text, static_cast<Dword>(Length(text)), &written, nullptr);
}

int g_failures = 0;

// Silent when the check passed; a failure is printed and counted, and the run goes on, so one run
// can report several failures. The value is there for the message and plays no part in the check.
void Check(bool passed, const char* what, uint64_t value = 0) {
    if (!passed) {
        Text line;
        line << "FAILED: " << what << " (" << value << ")\n";
        Print(line.sText);
        ++g_failures;
    }
}

void CheckText(const char* actual, const char* expected, const char* what) {
    // A null text counts as a failure and is printed as <null>, so a plug-in that returns no text
    // does not crash the host.
    const bool same = actual != nullptr && Same(actual, expected);
    if (!same) {
        Text line;
        line << "FAILED: " << what << ": got \"" << (actual != nullptr ? actual : "<null>")
             << "\", expected \"" << expected << "\"\n";
        Print(line.sText);
        ++g_failures;
    }
}

// For the plug-in's calls that return null on success and an error text otherwise; that text goes
// into the failure line.
void CheckSuccess(const char* error, const char* operation) {
    if (error != nullptr) {
        Text line;
        line << "FAILED: " << operation << ": " << error << "\n";
        Print(line.sText);
        ++g_failures;
    }
}

// A path from the environment, as Windows names it in full ("Z:\..." under Wine), with a final backslash.
void PathFromEnvironment(const char* name, Text& path, bool directory) {
    char given[kTextSize];
    const Dword length = GetEnvironmentVariableA(name, given, kTextSize);
    // The call returns 0 for a variable that is not set, and the size it would need, NUL included,
    // when the buffer is too small; neither leaves a usable path.
    if (length == 0 || length >= kTextSize) {
        Print("the environment lacks TOLVARIC_PLUGIN_DLL or TOLVARIC_TREE\n");
        ExitProcess(2);
    }
    // The system writes straight into the buffer, so the length must be set by hand: with iLength
    // left at 0, the backslash appended below would overwrite the start of the path.
    path.iLength = static_cast<int>(GetFullPathNameA(given, kTextSize, path.sText, nullptr));
    // The callers append further directories directly to the path, which works only after a
    // separator.
    if (directory && !EndsWith(path.sText, "\\")) {
        path << "\\";
    }
}

// --- The target: tv5702-r4le's identification words, RAM and the first flash sectors, flash algorithms that
// --- erase and program as the real ones do and leave their status where the plug-in reads it.

constexpr uint64_t kRamStart = 0x08000000;
constexpr uint64_t kRamLength = 0x40000;
// Flash runs from 0 to 0x1FFFF, which takes in sector 3 at 0x18000, the one that the Erase check
// looks at.
constexpr uint64_t kFlashLength = 0x20000;
// The algorithms' entry is the first byte of RAM. No code runs there: Host::Run does an
// algorithm's work itself, and the address serves as a value of the PC.
constexpr uint64_t kEntry = 0x08000000;
constexpr uint64_t kExit = 0x08000100;
// Run takes the erase range from behind the status word: the start address at +4 and the length at
// +8.
constexpr uint64_t kStatus = 0x08001000;
// Run reads three words of this block: the source address at +0, the flash address at +8 and the
// length in bytes at +12.
constexpr uint64_t kProgramBlock = 0x08001200;
// The number of different addresses outside RAM and flash that Host can remember.
constexpr int kWords = 64;

struct Symbol {
    const char* sName;
    uint64_t ullValue;
};
constexpr Symbol kSymbols[] = {
    {"ApiVersion", 0x0210},
    {"_pexit", kExit},
    {"_pstatus", kStatus},
    {"_pbuff", kProgramBlock},
    {"__stack", 0x08004000},
    {"_STACK_SIZE", 0x1000},
    {"_presult", 0x08001100},
    {"_pcntl", 0x08001310},
    {"_pcore", 0x08001314},
    {"_pstart", 0x08001318},
    {"_plength", 0x0800131C},
    {"_pdelay1", 0x08001320},
    {"_psa", 0x08001324},
    {"useAutoEccGeneration", 0x08001300},
    // the profiling program's
    {"pexit", kExit},
    {"_oVBL_ValidationData", 0x08002000},
    {"_u32PllCtrl1", 0x08001330},
    {"_u32PllCtrl2", 0x08001334},
    {"_u16Hclk", 0x08001338},
    {"_u8Rwait", 0x0800133A},
    {"_u8Ewait", 0x0800133B},
    {"_u32Bank0SelectedSectors", 0x08001340},
    {"_u32Bank1SelectedSectors", 0x08001344},
    {"_u64Bank7SelectedSectors", 0x08001348},
};

struct Property {
    const char* sName;
    const char* sValue;
};
// Not const, because SetOption changes values between the operations. FlashBank0Sector3 is the one
// sector option set here, so an erase of the selected sectors is expected to reach sector 3 alone.
Property g_properties[] = {
    {"FlashVerboseMode", "1"},      {"FlashDiagnostics", "0"},    {"FlashEraseSelection", "Selected Sectors"},
    {"FlashRangeToggle", "0"},      {"FlashCrystalFreq", "16.0"}, {"FlashVerifySetting", "Fast Verify"},
    {"FlashBlankCheckToggle", "0"}, {"FlashResetOnConnect", "0"}, {"FlashTimeoutValue", "10"},
    {"FlashProfilePLL1", "0"},      {"FlashProfilePLL2", "0"},    {"FlashProfileHCLK", "80"},
    {"FlashProfileRWAIT", "1"},     {"FlashProfileEWAIT", "1"},   {"FlashProfileOutput", ""},
    {"FlashAutoECCSetting", "0"},   {"FlashBank0Sector3", "1"},
};

// Stores the pointer, not a copy, so value must outlive its use; the callers pass literals. A name
// that is not in the table changes nothing.
void SetOption(const char* name, const char* value) {
    for (Property& property : g_properties) {
        if (Same(property.sName, name)) {
            property.sValue = value;
        }
    }
}

// Bytes of the target's RAM and flash; words elsewhere (identification, peripheral registers).
unsigned char g_ram[kRamLength];
// Starts as zeros, not as erased flash. That is how the checks tell an erased byte (0xFF) from one
// that no algorithm touched (0x00).
unsigned char g_flash[kFlashLength];

// The callbacks' indexes in Host::calls. The reserved ones carry their position in their name, so
// the order must stay as it is, and kSlots must stay last to be the count.
enum Slot {
    kGetProperty,
    kSetProperty,
    kLoadProgram,
    kGetSymbolValue,
    kReserved4,
    kRun,
    kReserved6,
    kReset,
    kSetBreakpoint,
    kRemoveBreakpoint,
    kReadMemory,
    kWriteMemory,
    kGetRegisterId,
    kReadRegister,
    kWriteRegister,
    kReserved15,
    kBeginProgress,
    kUpdateProgress,
    kEndProgress,
    kReportError,
    kDisplayMessage,
    kGetInstallDirectory,
    kYield,
    kSlots
};

// Plays both the debugger and the target. The callbacks check their arguments, count themselves in
// calls and act on g_ram, g_flash and the word list; Run stands in for the CPU by doing what the
// loaded algorithm would do. They return null for success, as the plug-in's own calls do.
class Host : public IFlashHost {
  public:
    Text installDirectory;
    Text libraryDirectory;  // what LoadProgram must be given
    int calls[kSlots] = {};
    int reportedErrors = 0;

    void SetWord(uint64_t address, uint32_t value) { StoreUnit(address, 4, value); }
    // Gives the backing bytes when the whole range lies in RAM or in flash, otherwise null, which
    // LoadUnit and StoreUnit take as "look in the word list". A range that crosses an end, such as
    // 4 bytes at 0x1FFFE, gets null as well. Addresses are 64 bits wide, so 0xFFFFFFF0 + 4 does
    // not wrap around to flash.
    unsigned char* Bytes(uint64_t address, uint64_t length) {
        if (address >= kRamStart && address + length <= kRamStart + kRamLength) {
            return g_ram + (address - kRamStart);
        }
        return address + length <= kFlashLength ? g_flash + address : nullptr;
    }

    const char* GetProperty(const char* name) override {
        ++calls[kGetProperty];
        Check(StartsWith(name, "Flash"), "GetProperty of a name that is no flash option");
        for (const Property& property : g_properties) {
            if (Same(property.sName, name)) {
                return property.sValue;
            }
        }
        return nullptr;
    }
    const char* SetProperty(const char* name, const char* value) override {
        ++calls[kSetProperty];
        CheckText(name, "FlashTimeoutValue", "SetProperty's name");
        // Checks the first character only: a number without a leading zero. The value is not
        // stored, so GetProperty goes on returning the one in the table.
        Check(value[0] >= '1' && value[0] <= '9', "SetProperty's value is no number");
        return nullptr;
    }
    const char* LoadProgram(const char* file, const char* library, const char* directory) override {
        ++calls[kLoadProgram];
        Check(EndsWith(file, ".alg"), "LoadProgram's file is no algorithm program");
        CheckText(library, "TV57FlashR4LE", "LoadProgram's library");
        CheckText(directory, libraryDirectory.sText, "LoadProgram's directory");
        // Nothing is loaded from the file. Its name decides what the next Run does; a program
        // other than these two just reports that it is done.
        m_bErase = Same(file, "erasew.alg");
        m_bProgram = Same(file, "progw.alg");
        m_ullPc = kEntry;
        return nullptr;
    }
    const char* GetSymbolValue(const char* name, uint64_t* value) override {
        ++calls[kGetSymbolValue];
        for (const Symbol& symbol : kSymbols) {
            if (Same(symbol.sName, name)) {
                *value = symbol.ullValue;
                return nullptr;
            }
        }
        // CheckText is used for its message, which shows the name that was asked for; Check could
        // print only a number.
        CheckText(name, "", "GetSymbolValue of an unknown symbol");
        return "unknown symbol";
    }
    const char* Reserved4() override { return Reserved(kReserved4); }
    // Finishes the algorithm's work before it returns: the effect on flash first, then the done
    // status, then the PC at the exit, as if the CPU had hit the breakpoint there. The plug-in
    // therefore finds a halted target as soon as it looks.
    const char* Run() override {
        ++calls[kRun];
        Check(m_ullBreakpoint == kExit, "Run without the exit breakpoint", m_ullBreakpoint);
        if (m_bErase) {
            Fill(Word(kStatus + 4), Word(kStatus + 8), 0xFF);
        } else if (m_bProgram) {
            const uint32_t length = Word(kProgramBlock + 12);
            Copy(Word(kProgramBlock + 8), Word(kProgramBlock), length);
        }
        SetWord(kStatus, TOLVARIC_STATUS_DONE);
        m_ullPc = kExit;
        return nullptr;
    }
    const char* Reserved6() override { return Reserved(kReserved6); }
    const char* Reset(uint32_t mode) override {
        ++calls[kReset];
        Check(mode <= 1, "Reset's mode", mode);
        return nullptr;
    }
    const char* SetBreakpoint(uint64_t address) override {
        ++calls[kSetBreakpoint];
        // One breakpoint at a time: 0 stands for none, so a second one set before the first is
        // removed fails here.
        Check(address == kExit && m_ullBreakpoint == 0, "SetBreakpoint's address", address);
        m_ullBreakpoint = address;
        return nullptr;
    }
    const char* RemoveBreakpoint(uint64_t address) override {
        ++calls[kRemoveBreakpoint];
        Check(address == m_ullBreakpoint, "RemoveBreakpoint's address", address);
        m_ullBreakpoint = 0;
        return nullptr;
    }
    const char* ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                           uint64_t width) override {
        ++calls[kReadMemory];
        CheckAccess(count, page, width);
        // The count is in units, not bytes: 4 units of width 2 are 8 bytes. The host and this
        // target are both little-endian, so the low bytes of value are the unit's bytes in memory
        // order.
        for (uint64_t unit = 0; unit < count; ++unit) {
            const uint64_t value = LoadUnit(address + unit * width, width);
            memcpy(static_cast<unsigned char*>(buffer) + unit * width, &value, width);
        }
        return nullptr;
    }
    const char* WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                            uint64_t width) override {
        ++calls[kWriteMemory];
        CheckAccess(count, page, width);
        for (uint64_t unit = 0; unit < count; ++unit) {
            // Cleared for each unit, because a narrow unit fills only the low bytes and the word
            // list keeps the whole value.
            uint64_t value = 0;
            memcpy(&value, static_cast<const unsigned char*>(buffer) + unit * width, width);
            StoreUnit(address + unit * width, width, value);
        }
        return nullptr;
    }
    const char* GetRegisterId(const char* name, uint64_t* id) override {
        ++calls[kGetRegisterId];
        CheckText(name, "PC", "GetRegisterId's name");
        *id = tolvaric::kProgramCounterId;
        return nullptr;
    }
    const char* ReadRegister(uint64_t id, uint64_t* value) override {
        ++calls[kReadRegister];
        Check(id == tolvaric::kProgramCounterId || id == tolvaric::kStatusRegisterId, "ReadRegister's id",
              id);
        *value = id == tolvaric::kProgramCounterId ? m_ullPc : 0;
        return nullptr;
    }
    const char* WriteRegister(uint64_t id, uint64_t value) override {
        ++calls[kWriteRegister];
        Check(id == tolvaric::kProgramCounterId, "WriteRegister's id", id);
        Check(value == kEntry || value == kExit || value == 0, "WriteRegister's value", value);
        m_ullPc = value;
        return nullptr;
    }
    const char* Reserved15() override { return Reserved(kReserved15); }
    const char* BeginProgress(const char* title) override {
        ++calls[kBeginProgress];
        // Progress displays must not nest: a new one may begin only after EndProgress has closed
        // the last, and UpdateProgress is accepted only in between.
        Check(title[0] != '\0' && m_iOpenProgress == 0, "BeginProgress");
        ++m_iOpenProgress;
        return nullptr;
    }
    const char* UpdateProgress(uint32_t percent, const char* text) override {
        ++calls[kUpdateProgress];
        Check(percent <= 100 && text != nullptr && m_iOpenProgress == 1, "UpdateProgress's percent", percent);
        return nullptr;
    }
    const char* EndProgress() override {
        ++calls[kEndProgress];
        Check(m_iOpenProgress == 1, "EndProgress without BeginProgress");
        --m_iOpenProgress;
        return nullptr;
    }
    const char* ReportError(const char* text) override {
        ++calls[kReportError];
        ++reportedErrors;
        Text expected;
        // The path is expected as the plug-in joins it, with its "..\\..\\" left in and not
        // resolved. It follows installDirectory, so the expected text belongs to the directory set
        // at the time of the call.
        expected << "Error parsing tolvaric flash configuration files: The file " << installDirectory.sText
                 << "..\\..\\XKTveloBurn\\configs\\veloBurnConfig.xml does not exist";
        CheckText(text, expected.sText, "ReportError's text");
        return nullptr;
    }
    const char* DisplayMessage(const char* text) override {
        ++calls[kDisplayMessage];
        Check(text[0] != '\0', "DisplayMessage of an empty text");
        return nullptr;
    }
    const char* GetInstallDirectory() override {
        ++calls[kGetInstallDirectory];
        // Points into the member itself, so a new installDirectory shows through a pointer handed
        // out earlier.
        return installDirectory.sText;
    }
    // The parentheses keep a function-like macro named Yield, such as the Windows headers define,
    // from expanding here.
    const char*(Yield)(uint32_t value) override {
        ++calls[kYield];
        Check(value == 50, "Yield's value", value);
        return nullptr;
    }

  private:
    // Counts the call too, so the slot check at the end of HostMain fails as well, and returns an
    // error text to the plug-in.
    const char* Reserved(Slot slot) {
        ++calls[slot];
        Check(false, "a reserved slot was called", static_cast<uint64_t>(slot));
        return "reserved";
    }
    // Pages: 0 for the algorithms' data, 1 for their symbols; the width of a unit: 1, 2, 4 or 8 bytes.
    void CheckAccess(uint64_t count, uint16_t page, uint64_t width) {
        Check(page <= 1, "a memory access's page", page);
        Check(width == 1 || width == 2 || width == 4 || width == 8, "a memory access's width", width);
        Check(count > 0 && count <= kRamLength, "a memory access's count", count);
    }
    uint32_t Word(uint64_t address) { return static_cast<uint32_t>(LoadUnit(address, 4)); }
    // Looks in RAM and flash first, then in the word list, and reads 0 from an address nobody
    // wrote. The list matches the exact address and ignores the width: a word stored at 0xFFFFFFF0
    // is not found by a read at 0xFFFFFFF2.
    uint64_t LoadUnit(uint64_t address, uint64_t width) {
        if (const unsigned char* bytes = Bytes(address, width)) {
            uint64_t value = 0;
            memcpy(&value, bytes, width);
            return value;
        }
        for (int i = 0; i < m_iWords; ++i) {
            if (m_words[i].ullAddress == address) {
                return m_words[i].ullValue;
            }
        }
        return 0;
    }
    void StoreUnit(uint64_t address, uint64_t width, uint64_t value) {
        if (unsigned char* bytes = Bytes(address, width)) {
            memcpy(bytes, &value, width);
            return;
        }
        // A known address gets its new value in place, so repeated writes to one register take a
        // single entry.
        for (int i = 0; i < m_iWords; ++i) {
            if (m_words[i].ullAddress == address) {
                m_words[i].ullValue = value;
                return;
            }
        }
        // With the list full, a new address is dropped and reads as 0 afterwards.
        if (m_iWords < kWords) {
            m_words[m_iWords++] = {address, value};
        }
    }
    void Fill(uint64_t address, uint64_t length, unsigned char value) {
        // A range that is not wholly in RAM or wholly in flash leaves memory unchanged, even where
        // part of it would fit.
        if (unsigned char* bytes = Bytes(address, length)) {
            memset(bytes, value, length);
        }
    }
    void Copy(uint64_t target, uint64_t source, uint64_t length) {
        unsigned char* to = Bytes(target, length);
        const unsigned char* from = Bytes(source, length);
        // Both ends are checked before a byte moves; the failure line shows the target address.
        Check(to != nullptr && from != nullptr, "a programmed chunk outside RAM and flash", target);
        if (to != nullptr && from != nullptr) {
            memcpy(to, from, length);
        }
    }

    struct StoredWord {
        uint64_t ullAddress;
        uint64_t ullValue;
    };
    StoredWord m_words[kWords] = {};
    // The entries of m_words in use, from the start; those behind are not searched.
    int m_iWords = 0;
    uint64_t m_ullPc = 0;
    uint64_t m_ullBreakpoint = 0;
    int m_iOpenProgress = 0;
    // LoadProgram sets both flags anew each time, so at most one is true and an earlier program
    // leaves nothing behind.
    bool m_bErase = false;
    bool m_bProgram = false;
};

// WriteData's slot as a function whose page is a whole 64-bit stack slot.
using WideWriteData = const char* (*)(IFlashDevice2*, const unsigned char*, uint64_t, uint32_t, uint64_t);
// WriteData is the fifth entry of the device's vtable, counted from 0.
constexpr int kWriteDataSlot = 4;
// The low 16 bits are page 0, and the bits above are the noise that the plug-in has to ignore.
constexpr uint64_t kPageWithUpperBitsSet = 0xA5A5A5A5A5A50000;

// Goes through the device's calls in an order that matters: the missing tree before the real one,
// the write while flash is still zeros, the sector erase after it, and Release last, since the
// device must not be used afterwards.
void DriveEverySlot(IFlashDevice2& device, Host& host, const Text& tree) {
    bool result = false;
    const char* operations = nullptr;
    host.installDirectory = Text{} << tree.sText << "schemas\\";  // no tree two levels up
    CheckSuccess(device.FlashAvailable(&result, &operations), "FlashAvailable without a tree");
    // A missing tree is no error of the call: it succeeds, answers false and reports its reason
    // exactly once through ReportError.
    Check(!result && host.reportedErrors == 1, "FlashAvailable without a tree");

    host.installDirectory = tree;
    CheckSuccess(device.FlashAvailable(&result, &operations), "FlashAvailable");
    // The chip is recognized by the identification words that HostMain stored before it created
    // the device.
    Check(result, "FlashAvailable on the identified chip");
    CheckText(operations, "Erase | BlankCheck | Profile | ProfileAndCompare", "FlashAvailable's operations");

    CheckSuccess(device.IsFlashAddress(0x00017FFF, &result), "IsFlashAddress");
    Check(result, "IsFlashAddress in flash");
    CheckSuccess(device.IsFlashAddress(kRamStart, &result), "IsFlashAddress");
    Check(!result, "IsFlashAddress in RAM");
    CheckSuccess(device.IsFlashRange(0x00000100, 0x100, &result), "IsFlashRange");
    Check(result, "IsFlashRange in flash");
    CheckText(device.SelectTargetDataType("Data"), "Unsupported target data type", "SelectTargetDataType");
    CheckSuccess(device.AcceptsAddress(0x00000100, &result), "AcceptsAddress");
    Check(result, "AcceptsAddress in flash");

    // With this choice WriteData itself has to erase the sector it programs, which the checks
    // around the block rely on.
    SetOption("FlashEraseSelection", "Necessary Sectors Only (for Program Load)");
    unsigned char block[0x100];
    for (int i = 0; i < 0x100; ++i) {
        // All 256 byte values occur once (0x3C, 0x3D, 0x3E and so on), so a chunk programmed at a
        // wrong offset shows up as a mismatch.
        block[i] = static_cast<unsigned char>(0x3C ^ i);
    }
    // Takes the function from the vtable, whose address is the object's first pointer. The Windows
    // x64 convention passes the first four arguments, the device among them, in registers; the
    // page is the fifth and goes on the stack. A normal call through the interface would pass a
    // uint16_t and leave the upper bits to the compiler.
    const auto writeData =
        reinterpret_cast<WideWriteData>((*reinterpret_cast<void***>(&device))[kWriteDataSlot]);
    CheckSuccess(writeData(&device, block, 0x00000100, sizeof block, kPageWithUpperBitsSet), "WriteData");
    CheckSuccess(device.NotifyEvent(0), "NotifyEvent");
    for (int i = 0; i < 0x100; ++i) {
        Check(g_flash[0x100 + i] == block[i], "programmed byte", 0x100 + static_cast<uint64_t>(i));
    }
    // The block covers 0x100 to 0x1FF. Its neighbours began as 0x00, so 0xFF on both sides shows
    // that the sector was erased and that programming stayed inside the block.
    Check(g_flash[0xFF] == 0xFF && g_flash[0x200] == 0xFF, "sector 0 erased around the block");

    SetOption("FlashEraseSelection", "Selected Sectors");
    CheckSuccess(device.PerformOperation("Erase"), "Erase");
    Check(g_flash[0x18000] == 0xFF && g_flash[0x1FFFF] == 0xFF, "sector 3 erased");
    // Still the initial zero: neither the erase of sector 0 for WriteData nor that of sector 3
    // reached this byte.
    Check(g_flash[0x17FFF] == 0x00, "the byte below sector 3 erased");
    CheckSuccess(device.PerformOperation("Profile"), "Profile");
    device.Release();
}

// Kept out of the stack, which a program without a runtime cannot grow past a page at a time.
Text g_dll;
Text g_tree;
// No runtime runs constructors before HostMain, so the members' initial values must stay constants
// that the compiler can place in the image.
Host g_host;

}  // namespace

// Without a runtime there are no program arguments and no return to one: the input comes from the
// environment, and the result leaves through ExitProcess.
extern "C" void HostMain() {
    Text& dll = g_dll;
    Text& tree = g_tree;
    Host& host = g_host;
    PathFromEnvironment("TOLVARIC_PLUGIN_DLL", dll, false);
    PathFromEnvironment("TOLVARIC_TREE", tree, true);
    const Handle module = LoadLibraryA(dll.sText);
    // GetLastError is evaluated before Check runs, so no other system call can replace the error
    // that LoadLibraryA left.
    Check(module != nullptr, "LoadLibrary of the plug-in failed with error", GetLastError());
    const auto create =
        module != nullptr
            ? reinterpret_cast<decltype(&CreateFlashDevice2)>(GetProcAddress(module, "CreateFlashDevice2"))
            : nullptr;
    Check(create != nullptr, "CreateFlashDevice2 is not exported");
    if (create != nullptr) {
        // Compared as text in LoadProgram, so it must be spelled as the plug-in builds it: from
        // the tree two levels up and down again, not shortened to the same directory's plain path.
        host.libraryDirectory = Text{} << tree.sText << "..\\..\\tolvaric\\flash\\libraries\\";
        // Both addresses lie outside RAM and flash, so the words go to the word list. They must be
        // there before the plug-in looks for the chip.
        host.SetWord(0xFFFFFFF0, 0x802AAD05);
        host.SetWord(0xFFFFE1F0, 0x57000002);
        IFlashDevice2* device = nullptr;
        CheckSuccess(create("TV57 board", "XR4ISA", "", &host, &device), "CreateFlashDevice2");
        if (device != nullptr) {
            DriveEverySlot(*device, host, tree);
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            const bool reserved = slot == kReserved4 || slot == kReserved6 || slot == kReserved15;
            // Passes in two cases: a reserved slot with no calls, or an ordinary one with at least
            // one. An ordinary slot that was never called gives false == true and fails, so the
            // run also proves that each callback was exercised.
            Check(reserved == (host.calls[slot] == 0), "a callback slot's use", static_cast<uint64_t>(slot));
        }
        // Comes after DriveEverySlot has released the device, whose code lives in this module.
        FreeLibrary(module);
    }
    Print(g_failures == 0 ? "msvc_abi_host: every check passed\n" : "msvc_abi_host: checks failed\n");
    ExitProcess(g_failures == 0 ? 0 : 1);
}
