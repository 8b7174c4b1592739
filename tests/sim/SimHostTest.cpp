/*
 * Drives sim::SimHost through its interface calls against a simulated chip, once for each entry of
 * kCoreCases. The fixture builds a new device and host for each test, so memory, breakpoints and
 * counters start over. Calls report failure as a text pointer, where null means success. Expected
 * bytes depend on device.BigEndian(), and ReadBytes flushes the host and then looks at the device
 * itself to check what a write left there.
 */
#include "sim/SimHost.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "SimFixture.h"

namespace sim_test {
namespace {

class SimHostTest : public SimFixture {};

TEST_P(SimHostTest, LoadsProgramSegmentsEntryAndSymbols) {
    ASSERT_EQ(Load("erasew.alg"), "");
    uint64_t pc = 0;
    // Loading alone sets the program counter to the entry, with no register write by the caller.
    ASSERT_EQ(host.ReadRegister(sim::kProgramCounterId, &pc), nullptr);
    EXPECT_EQ(pc, 0x08000000u);
    EXPECT_EQ(Symbol("_pexit") % 2, 0u) << "breakpoint addresses carry no Thumb bit";
    EXPECT_GT(Symbol("_pstatus"), 0x08000000u);
    EXPECT_LT(Symbol("_pstatus"), 0x08008000u);
    uint64_t value = 0;
    EXPECT_STREQ(host.GetSymbolValue("_psa", &value), "Symbol _psa not found in the loaded program");
    EXPECT_NE(Load("nothere.alg").find("cannot load"), std::string::npos);
}

TEST_P(SimHostTest, RefusesAProgramOfTheOtherByteOrder) {
    // The big-endian M3 chip gets the R4LE program too, and there as well the error must name the
    // byte order.
    const char* other = device.BigEndian() ? "TV57FlashR4LE" : "TV57FlashR4BE";
    const char* error =
        host.LoadProgram("progw.alg", other, (sim::BuiltTreeDirectory() + "libraries/").c_str());
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("byte order"), std::string::npos) << error;
}

TEST_P(SimHostTest, MemoryUnitsTravelInHostByteOrder) {
    const uint32_t word = 0x11223344;
    ASSERT_EQ(host.WriteMemory(&word, 1, 0x08001000, 0, 4), nullptr);
    const std::vector<uint8_t> expected = device.BigEndian() ? std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}
                                                             : std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(ReadBytes(0x08001000, 4), expected);
    uint16_t halves[2] = {};
    // With 11 22 33 44 in memory the first half is 0x1122; with 44 33 22 11 it is 0x3344, the low
    // half of the word.
    ASSERT_EQ(host.ReadMemory(halves, 2, 0x08001000, 0, 2), nullptr);
    EXPECT_EQ(halves[0], device.BigEndian() ? 0x1122 : 0x3344);
    const uint64_t wide = 0x0102030405060708;
    ASSERT_EQ(host.WriteMemory(&wide, 1, 0x08001008, 1, 8), nullptr);
    EXPECT_EQ(ReadBytes(0x08001008, 1)[0], device.BigEndian() ? 0x01 : 0x08);
    EXPECT_NE(host.ReadMemory(halves, 1, 0x08001000, 0, 3), nullptr);
    // Two units of 2 bytes from 0xFFFFFFFE would end beyond the 32-bit address space.
    EXPECT_NE(host.ReadMemory(halves, 2, 0xFFFFFFFE, 0, 2), nullptr);
    EXPECT_NE(host.WriteMemory(&word, 1, 0x00001000, 0, 4), nullptr) << "flash is not plain memory";
    // Refused calls add nothing: 4 + 8 bytes were written and 2 * 2 read. ReadBytes goes to the
    // device, so it does not count either.
    EXPECT_EQ(host.Counters().ullBytesWritten, 12u);
    EXPECT_EQ(host.Counters().ullBytesRead, 4u);
}

TEST_P(SimHostTest, RegistersByIdAndName) {
    uint64_t id = 0;
    ASSERT_EQ(host.GetRegisterId("PC", &id), nullptr);
    EXPECT_EQ(id, 527u);
    // Register names are case-sensitive.
    EXPECT_NE(host.GetRegisterId("pc", &id), nullptr);
    uint64_t status = 0;
    ASSERT_EQ(host.ReadRegister(528, &status), nullptr);
    EXPECT_EQ((status >> 9) & 1, device.BigEndian() ? 1u : 0u) << "bit 9: big-endian data";
    ASSERT_EQ(host.WriteRegister(527, 0x08000100), nullptr);
    uint64_t pc = 0;
    ASSERT_EQ(host.ReadRegister(527, &pc), nullptr);
    EXPECT_EQ(pc, 0x08000100u);
    ASSERT_EQ(host.WriteRegister(0x61003009, 0x5), nullptr);
    uint64_t hostRegister = 0;
    ASSERT_EQ(host.ReadRegister(0x61003009, &hostRegister), nullptr);
    EXPECT_EQ(hostRegister, 0x5u);
    EXPECT_NE(host.ReadRegister(9999, &pc), nullptr);
    EXPECT_NE(host.WriteRegister(527, uint64_t{1} << 32), nullptr);
}

TEST_P(SimHostTest, BreakpointsAndCounters) {
    ASSERT_EQ(Load("InitRuncode.alg"), "");
    EXPECT_NE(host.RemoveBreakpoint(0x08000000), nullptr);
    EXPECT_NE(host.SetBreakpoint(uint64_t{1} << 32), nullptr);
    // Keeps Load and the two refused calls above out of the counts checked below.
    host.ResetCounters();
    EXPECT_EQ(RunToExit(), "");
    EXPECT_TRUE(host.Breakpoints().empty());
    EXPECT_EQ(host.Counters().Calls("Run"), 1u);
    EXPECT_EQ(host.Counters().Calls("SetBreakpoint"), 1u);
    EXPECT_GT(host.Counters().ullInstructions, 5u);
    EXPECT_EQ(host.Counters().TotalCalls(), 4u);  // GetSymbolValue, SetBreakpoint, Run, RemoveBreakpoint
}

TEST_P(SimHostTest, CallbacksAndProperties) {
    std::vector<std::string> seen;
    host.onMessage = [&](const std::string& text) { seen.push_back("message " + text); };
    host.onError = [&](const std::string& text) { seen.push_back("error " + text); };
    host.onBeginProgress = [&](const std::string& title) { seen.push_back("begin " + title); };
    host.onUpdateProgress = [&](uint32_t percent, const std::string& text) {
        seen.push_back("update " + std::to_string(percent) + " " + text);
    };
    host.onEndProgress = [&] { seen.push_back("end"); };
    host.onYield = [] { return std::string("stopped by the user"); };
    EXPECT_EQ(host.DisplayMessage("hello"), nullptr);
    EXPECT_EQ(host.ReportError("bad"), nullptr);
    EXPECT_EQ(host.BeginProgress("Erasing"), nullptr);
    EXPECT_EQ(host.UpdateProgress(50, "half"), nullptr);
    EXPECT_EQ(host.EndProgress(), nullptr);
    // The callback returns a string by value, so the pointer given back must lead to text that the
    // host keeps.
    EXPECT_STREQ(host.Yield(50), "stopped by the user");
    EXPECT_EQ(seen, (std::vector<std::string>{"message hello", "error bad", "begin Erasing", "update 50 half",
                                              "end"}));
    EXPECT_EQ(host.GetProperty("FlashVerifySetting"), nullptr);
    host.SetOption("FlashVerifySetting", "Fast Verify");
    EXPECT_STREQ(host.GetProperty("FlashVerifySetting"), "Fast Verify");
    // Set through the interface and read back through Property, so both must reach the same store
    // as SetOption and GetProperty.
    EXPECT_EQ(static_cast<IFlashHost&>(host).SetProperty("FlashTimeoutValue", "600"), nullptr);
    EXPECT_EQ(host.Property("FlashTimeoutValue"), "600");
}

TEST_P(SimHostTest, InstallDirectoryLeadsToTheBuiltTree) {
    // The paths below are joined without a separator, so the directory has to end in a slash.
    const std::string directory = host.GetInstallDirectory();
    EXPECT_TRUE(std::filesystem::exists(directory + "../../tolvaric/flash/configs/veloBurnConfig.xml"));
    EXPECT_TRUE(std::filesystem::exists(directory + "libraries/" + GetParam().library + "/fverifyw.alg"));
}

// CaseName drops the hyphens, which GoogleTest does not accept in test names: tv5701-r4be becomes
// tv5701r4be.
INSTANTIATE_TEST_SUITE_P(Cores, SimHostTest, ::testing::ValuesIn(kCoreCases), CaseName);

}  // namespace
}  // namespace sim_test
