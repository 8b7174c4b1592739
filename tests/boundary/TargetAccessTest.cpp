/*
 * Exercises the helpers through which the device reaches the host: properties, symbols, registers,
 * memory and guards. The host reports an error as a returned text, the helpers raise it as an
 * exception, and FailureText turns that back into a text, empty if nothing was raised. Symbols
 * belong to a loaded algorithm, so those tests load one first. A guard undoes its step when
 * released or destroyed; only an explicit release reports an error.
 */
#include <gtest/gtest.h>

#include "CapturingLogger.h"
#include "DeviceFixture.h"

using test_support::DeviceFixture;
using test_support::FailureText;

namespace {

class TargetAccessTest : public DeviceFixture {};

TEST_F(TargetAccessTest, BoolPropertyIsTrueOnlyForTheTextOne) {
    const std::pair<const char*, bool> cases[] = {{"1", true},     {"0", false},  {"", false},
                                                  {"true", false}, {" 1", false}, {"01", false}};
    for (const auto& [text, expected] : cases) {
        host.SetOption("Flag", text);
        EXPECT_EQ(device->GetBoolProperty("Flag"), expected) << "text '" << text << "'";
    }
}

TEST_F(TargetAccessTest, AbsentPropertyRaisesLogicErrorNamingIt) {
    EXPECT_THROW(device->GetStringProperty("Missing"), std::logic_error);
    // The error of the text lookup passes through the Boolean one unchanged.
    EXPECT_EQ(FailureText([&] { device->GetBoolProperty("Missing"); }), "Unknown property \"Missing\"");
}

TEST_F(TargetAccessTest, AbsentPropertyTakesDefaultOnlyWhenAskedFirst) {
    EXPECT_TRUE(device->GetBoolPropertyOr("Missing", true));
    host.SetOption("Present", "0");
    EXPECT_FALSE(device->GetBoolPropertyOr("Present", true));
    // The absent property costs one call, the question whether it exists. The present one costs
    // that and another for its value, so 1 + 2 = 3.
    EXPECT_EQ(host.Calls("GetProperty").size(), 3u);  // asked once when absent, twice when present
}

TEST_F(TargetAccessTest, ExtractHexValueParsesByWidth) {
    struct Case {
        const char* text;
        uint32_t expected32;
        uint16_t expected16;
        uint8_t expected8;
    };
    // The 32-bit form reads hexadecimal with or without "0x". The narrower forms read decimal up
    // to the first other character, so "1F" gives 1 and "0x1f" gives 0, and keep the low bits:
    // 70000 - 65536 = 4464 in 16 bits, and 70000 mod 256 = 112 in 8.
    const Case cases[] = {
        {"1F", 0x1F, 1, 1}, {"0x1f", 0x1F, 0, 0}, {"70000", 0x70000, 4464, 112},
        {"", 0, 0, 0},      {"zz", 0, 0, 0},
    };
    for (const Case& c : cases) {
        host.SetOption("Value", c.text);
        // Values other than zero, so that the 0 for empty or unreadable text is seen to be
        // written. The call returns true even then.
        uint32_t value32 = 0xDEAD;
        uint16_t value16 = 0xDE;
        uint8_t value8 = 0xD;
        EXPECT_TRUE(device->ExtractHexValueOfProperty("Value", value32));
        EXPECT_TRUE(device->ExtractHexValueOfProperty("Value", value16));
        EXPECT_TRUE(device->ExtractHexValueOfProperty("Value", value8));
        EXPECT_EQ(value32, c.expected32) << c.text;
        EXPECT_EQ(value16, c.expected16) << c.text;
        EXPECT_EQ(value8, c.expected8) << c.text;
    }
}

TEST_F(TargetAccessTest, ExtractHexValueTracesEntryAndExit) {
    test_support::CapturingLogger logger;
    host.SetOption("FlashProfilePLL1", "0x2A");
    uint32_t value = 7;
    device->ExtractHexValueOfProperty("FlashProfilePLL1", value);
    // The entry line shows the value the caller passed in, the exit line the one parsed from the
    // property.
    EXPECT_EQ(logger.Lines(), (std::vector<std::string>{
                                  "2: FlashTolvaric::ExtractHexValueOfProperty(FlashProfilePLL1, 0x00000007)",
                                  "3: FlashTolvaric::ExtractHexValueOfProperty() = 1, value = 0x0000002A"}));
}

TEST_F(TargetAccessTest, ExtractHexValueOfAbsentPropertyRaises) {
    uint16_t value = 0;
    EXPECT_EQ(FailureText([&] { device->ExtractHexValueOfProperty("FlashProfileHCLK", value); }),
              "Unknown property \"FlashProfileHCLK\"");
}

TEST_F(TargetAccessTest, HostErrorTextIsRaisedUnchanged) {
    host.FailOn("ReadMemory", 1, "probe disconnected");
    uint32_t value = 0;
    EXPECT_EQ(FailureText([&] { device->ReadTargetWord(0x1000, value, 2, 0); }), "probe disconnected");
}

TEST_F(TargetAccessTest, SymbolBeyond32BitsRaisesBeforeAnyWrite) {
    // One symbol lies just above the 32-bit limit and the other is the highest value that still
    // fits.
    host.AddProgram("a.alg", {0x1000, {{"_big", 0x100000000ull}, {"_max", 0xFFFFFFFFull}}, {}});
    device->LoadAlgorithm("a.alg");
    EXPECT_EQ(FailureText([&] { device->WriteSymbolValue("_big", uint32_t{1}); }),
              "Tolvaric flash support only supports 32 bit addresses");
    EXPECT_EQ(host.CallCount("WriteMemory"), 0u);
    EXPECT_EQ(device->GetSymbolAddress("_max"), 0xFFFFFFFFu);
}

// The type of the argument decides how many bytes are written, so a caller has to pass exactly the
// type that the symbol has on the target.
TEST_F(TargetAccessTest, SymbolWritesUsePageOneAndTheValueWidth) {
    host.AddProgram("a.alg", {0x1000, {{"_v", 0x2000}}, {}});
    device->LoadAlgorithm("a.alg");
    device->WriteSymbolValue("_v", uint8_t{0x12});
    device->WriteSymbolValue("_v", uint16_t{0x1234});
    device->WriteSymbolValue("_v", uint32_t{0x12345678});
    device->WriteSymbolValue("_v", uint64_t{0x1122334455667788ull});
    EXPECT_EQ(host.Calls("WriteMemory"),
              (std::vector<std::string>{"WriteMemory(0x00002000, 1, 1, 1: 0x12)",
                                        "WriteMemory(0x00002000, 1, 1, 2: 0x1234)",
                                        "WriteMemory(0x00002000, 1, 1, 4: 0x12345678)",
                                        "WriteMemory(0x00002000, 1, 1, 8: 0x1122334455667788)"}));
}

TEST_F(TargetAccessTest, ApiVersionIsCheckedAgainstTheConfiguredVersion) {
    device->m_uiLibraryVersion = 0x0300;
    // The version is the value of the symbol ApiVersion, not a word in target memory. 0x100000300
    // has the expected 0x0300 in its low 32 bits; the range check keeps it from being cut down and
    // accepted.
    const std::pair<uint64_t, const char*> cases[] = {
        {0x0300, ""},
        {0x0301, "Library version mismatch"},
        {0x100000300ull, "Tolvaric flash support only supports 32 bit addresses"},
        {0x100000000ull, "Tolvaric flash support only supports 32 bit addresses"}};
    for (const auto& [version, expected] : cases) {
        host.AddProgram("a.alg", {0x1000, {{"ApiVersion", version}}, {}});
        device->LoadAlgorithm("a.alg");
        EXPECT_EQ(FailureText([&] { device->CheckApiVersion(); }), expected) << std::hex << version;
    }
}

// A host without an installation directory answers null; the availability query tells the user so instead of
// failing in the string library.
TEST(InstallDirectoryTest, HostWithoutInstallDirectoryIsNamedAsTheCause) {
    // Calls the base method although its answer is dropped, so that the journal still records the
    // question.
    struct NoDirectoryHost : test_support::ScriptedHost {
        const char* GetInstallDirectory() override {
            ScriptedHost::GetInstallDirectory();  // journaled
            return nullptr;
        }
    } host;
    FlashTolvaric device(&host, "TestTarget", "XR4ISA", "reserved");
    const std::string failure = "The debugger host gave no installation directory";
    EXPECT_EQ(FailureText([&] { device.GetInstallDirectoryText(); }), failure);
    EXPECT_EQ(FailureText([&] { device.FlashAvailable(); }), failure);
    EXPECT_EQ(host.Journal().back(), "GetInstallDirectory()");
    // The query stops before it has changed anything on the target.
    EXPECT_EQ(host.CallCount("WriteMemory") + host.CallCount("Reset"), 0u);
    EXPECT_TRUE(device.m_sLibraryDirectory.empty());
    EXPECT_EQ(device.m_pConfigReader, nullptr);
}

TEST_F(TargetAccessTest, RegisterReadsFollowTheThirtyTwoBitRule) {
    // The limit applies to the value held in the register, although the message speaks of
    // addresses.
    host.SetRegister(528, 0x100000000ull);
    EXPECT_EQ(FailureText([&] { device->ReadTargetRegister(528); }),
              "Tolvaric flash support only supports 32 bit addresses");
    host.SetRegister(528, 0x200);
    EXPECT_EQ(device->ReadTargetRegister(528), 0x200u);
}

TEST_F(TargetAccessTest, ReleasedGuardUndoesOnceAndRaisesTheHostText) {
    host.FailOn("RemoveBreakpoint", 1, "cannot remove");
    BreakpointGuard guard = device->SetBreakpointGuarded(0x3000);
    EXPECT_EQ(FailureText([&] { guard.Release(); }), "cannot remove");
    // The guard is disarmed even though its undo failed, so neither a second release nor the
    // destructor tries again.
    EXPECT_EQ(FailureText([&] { guard.Release(); }), "");  // disarmed: nothing more happens
    EXPECT_EQ(host.CallCount("RemoveBreakpoint"), 1u);
}

TEST_F(TargetAccessTest, GuardDeletersNeverThrow) {
    host.FailOn("EndProgress", 1, "progress gone");
    host.ThrowOn("RemoveBreakpoint", 1, "host threw");
    host.ThrowForeignOn("WriteRegister", 1);
    // The guards are destroyed in reverse order, and each undo fails in its own way: a foreign
    // exception, a thrown text and a returned text. By default an exception that leaves a
    // destructor ends the program, so the deleters have to hold back all three.
    EXPECT_NO_THROW({
        ProgressGuard progress = device->BeginProgressGuarded("Working");
        BreakpointGuard breakpoint = device->SetBreakpointGuarded(0x3000);
        RegisterRestoreGuard pc = device->SaveProgramCounter();
    });
    EXPECT_EQ(host.CallCount("EndProgress"), 1u);
    EXPECT_EQ(host.CallCount("RemoveBreakpoint"), 1u);
    EXPECT_EQ(host.CallCount("WriteRegister"), 1u);
}

TEST_F(TargetAccessTest, ProgramCounterIsRestoredWhenAnOperationRaises) {
    host.SetRegister(527, 0x1234);
    try {
        RegisterRestoreGuard pc = device->SaveProgramCounter();
        // Stands for an algorithm that moves the program counter. The guard goes out of scope
        // while the exception unwinds, before the handler is entered.
        host.SetRegister(527, 0x9999);
        throw std::runtime_error("operation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(host.Register(527), 0x1234u);
    // The id is looked up once, when the register is saved, and used again for the restoring
    // write.
    EXPECT_EQ(host.Calls("GetRegisterId"), std::vector<std::string>{"GetRegisterId(PC)"});
}

}  // namespace
