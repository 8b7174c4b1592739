// The debugger host over a recording port: what reaches the target, when and in how many accesses. Writes
// are held and merged until a read, a run or a reset needs them; the PC goes with the resume; breakpoints
// stay in the target while the next run wants them; the CPU state of a run follows the program and the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ElfBuilder.h"
#include "TempDirectory.h"
#include "hostkit/DebuggerHost.h"
#include "tolvaric/HostRegisterIds.h"

namespace {

using hostkit::CoreRegister;
using hostkit::Halt;
using hostkit::HaltReason;

// A target of plain memory that writes down every access it gets.
class RecordingPort : public hostkit::TargetPort {
  public:
    // The tests change these fields between calls to the host, and the port answers from them at
    // that moment. That is how one fixture can go through several kinds of target in a loop.
    bool bigEndian = false;
    hostkit::CoreProfile profile = hostkit::CoreProfile::kRClass;
    bool breakpointsKeepMemory = true;
    // Resume returns this halt again and again until a test replaces it. Left at its default, it
    // makes a run end in an error naming PC 0x00000000.
    Halt nextHalt;
    // One entry per access, in the order the host makes them. Tests compare the whole list, so an
    // extra, missing or reordered access fails them. The questions the host asks the port, such as
    // CheckWritable or Profile, leave no entry.
    std::vector<std::string> calls;
    std::map<uint32_t, uint8_t> memory;
    std::map<CoreRegister, uint32_t> registers;
    std::chrono::milliseconds lastTimeout{0};

    bool BigEndian() const override { return bigEndian; }
    hostkit::CoreProfile Profile() const override { return profile; }
    std::vector<hostkit::MemoryRange> Ram() const override { return {{0x08000000, 0x40000}}; }
    bool BreakpointsKeepMemory() const override { return breakpointsKeepMemory; }
    size_t LargestAccess() const override { return 0; }
    // Refuses by exception, which the host hands back as the text of its error. std::to_string
    // writes decimal, so a write at 0x10 is "refused at 16".
    void CheckWritable(uint32_t address, size_t) const override {
        if (address < 0x1000) {
            throw hostkit::PortError("refused at " + std::to_string(address));
        }
    }
    // Memory is sparse: a byte that was never written reads as 0, because operator[] adds it to
    // the map with that value.
    void ReadMemory(uint32_t address, uint8_t* bytes, size_t count) override {
        calls.push_back("read " + Hex(address) + " " + std::to_string(count));
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = memory[address + static_cast<uint32_t>(i)];
        }
    }
    void WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) override {
        calls.push_back("write " + Hex(address) + " " + std::to_string(count));
        for (size_t i = 0; i < count; ++i) {
            memory[address + static_cast<uint32_t>(i)] = bytes[i];
        }
    }
    // A register that was never written reads as 0. The entry in the list gives the register as
    // its enumerator's number, 15 for the PC and 16 for the status register in the expected texts
    // below.
    uint32_t ReadRegister(CoreRegister reg) override {
        calls.push_back("read register " + std::to_string(static_cast<unsigned>(reg)));
        return registers[reg];
    }
    void WriteRegister(CoreRegister reg, uint32_t value) override {
        calls.push_back("write register " + std::to_string(static_cast<unsigned>(reg)) + " " + Hex(value));
        registers[reg] = value;
    }
    // Only noted down: no instruction in `memory` is replaced, even with breakpointsKeepMemory
    // false. What a breakpoint does to a write over it can therefore be judged only by the order
    // of the calls.
    void SetBreakpoint(uint32_t address) override { calls.push_back("set breakpoint " + Hex(address)); }
    void ClearBreakpoint(uint32_t address) override { calls.push_back("clear breakpoint " + Hex(address)); }
    // Nothing is executed and no register changes, so `registers` does not follow `startAt` or the
    // PC of the halt. A test that needs the core to stand somewhere sets the register itself.
    Halt Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds timeout) override {
        calls.push_back(startAt ? "resume at " + Hex(*startAt) : "resume");
        lastTimeout = timeout;
        return nextHalt;
    }
    void Reset(hostkit::ResetMode mode) override {
        calls.push_back(mode == hostkit::ResetMode::kHalt ? "reset" : "reset to run");
    }

    // Without leading zeros, so 0x08001000 appears as "0x8001000" in the list of calls, while the
    // host's own error texts pad the PC to eight digits.
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", value);
        return text;
    }
};

class DebuggerHostTest : public ::testing::Test {
  protected:
    DebuggerHostTest() : host(port, "/install/") {}

    // The host answers a null pointer for success and a text for a failure. Both become a string
    // here, as comparing the pointers would not compare the texts.
    std::string Error(const char* answer) { return answer != nullptr ? answer : ""; }
    // Writes in units of one byte, so the count is the number of bytes. The ASSERT ends only this
    // helper: after a failure the test is marked failed but goes on.
    void Write(uint32_t address, const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(Error(host.WriteMemory(bytes.data(), bytes.size(), address, 0, 1)), "");
    }
    // A program of one segment of `size` bytes of `fill` at 0x08000000 with the entry `entry`.
    void WriteProgram(uint64_t entry, uint32_t size, uint8_t fill = 0xA5) {
        test_support::ElfLayout layout;
        // The file takes the byte order that the port has now, so a test sets port.bigEndian
        // before it writes the program.
        layout.bBigEndian = port.bigEndian;
        layout.ullEntry = entry;
        // The segment's entry names the place of its bytes in the file, so that offset is worked
        // out from the layout before the file is built.
        const uint64_t offset = test_support::ElfPayloadOffset(layout);
        const std::vector<uint8_t> bytes = test_support::ElfWithSegment(
            layout, {offset, 0x08000000, 0x08000000, size, size}, std::vector<uint8_t>(size, fill));
        directory.WriteFile("lib/test.alg", std::string(bytes.begin(), bytes.end()));
    }
    // Loads the file as it stands, without writing it first, so that a test can load the same file
    // twice. The name, the folder and the base directory together name the file that WriteProgram
    // wrote.
    std::string LoadWrittenProgram() {
        return Error(host.LoadProgram("test.alg", "lib", directory.Path().c_str()));
    }
    std::string LoadProgram(uint64_t entry, uint32_t size) {
        WriteProgram(entry, size);
        return LoadWrittenProgram();
    }

    test_support::TempDirectory directory;
    // Declared before the host, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the port outlives the host.
    RecordingPort port;
    hostkit::DebuggerHost host;
};

TEST_F(DebuggerHostTest, AdjacentWritesReachTheTargetAsOneAtTheRun) {
    const uint32_t words[] = {2, 0x1000, 0x20};
    for (uint32_t i = 0; i < 3; ++i) {
        // One unit of 4 bytes per call, at 0x08001000, 0x08001004 and 0x08001008. Each starts
        // where the one before ends, so the port sees a single write of 12 bytes.
        ASSERT_EQ(Error(host.WriteMemory(&words[i], 1, 0x08001000 + 4 * i, 0, 4)), "");
    }
    Write(0x08002000, {1, 2});  // elsewhere: a write of its own, after the first
    EXPECT_TRUE(port.calls.empty()) << "nothing is sent before something needs it";
    // A run succeeds only when the halt is at a breakpoint that is set, so the halt names the same
    // address as the breakpoint below.
    port.nextHalt = {HaltReason::kBreakpoint, 0x08000100, "", {}};
    ASSERT_EQ(Error(host.SetBreakpoint(0x08000100)), "");
    EXPECT_EQ(Error(host.Run()), "");
    EXPECT_EQ(port.calls, (std::vector<std::string>{"write 0x8001000 12", "write 0x8002000 2",
                                                    "set breakpoint 0x8000100", "resume"}));
    EXPECT_EQ(port.memory[0x08001004], 0x00);  // little-endian units
    EXPECT_EQ(port.memory[0x08001005], 0x10);
}

TEST_F(DebuggerHostTest, ReadsOfHeldBytesAreAnsweredByTheHost) {
    Write(0x08001000, {1, 2, 3, 4});
    // Falls inside the first write and replaces its third byte. The two are held as one range,
    // which is why the flush further down is one write of 4 bytes and not two writes.
    Write(0x08001002, {9});
    uint8_t bytes[4] = {};
    ASSERT_EQ(Error(host.ReadMemory(bytes, 4, 0x08001000, 0, 1)), "");
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 9, 4}));
    EXPECT_TRUE(port.calls.empty());
    // A read that reaches beyond what is held flushes first, then asks the target.
    uint8_t more[8] = {};
    // Only 4 of the 8 bytes are held. The host does not piece an answer together: it sends the 4
    // first and then reads all 8 from the target, so the 9 comes back from there.
    ASSERT_EQ(Error(host.ReadMemory(more, 8, 0x08001000, 0, 1)), "");
    EXPECT_EQ(port.calls, (std::vector<std::string>{"write 0x8001000 4", "read 0x8001000 8"}));
    EXPECT_EQ(more[2], 9);
}

// A byte written twice with another write between is answered with its latest value.
TEST_F(DebuggerHostTest, AReadOfHeldBytesGivesTheLatestWriteOfEach) {
    Write(0x08001000, {1, 2, 3, 4});
    Write(0x08002000, {5});
    Write(0x08001002, {9});
    uint8_t bytes[4] = {};
    ASSERT_EQ(Error(host.ReadMemory(bytes, 4, 0x08001000, 0, 1)), "");
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 9, 4}));
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(DebuggerHostTest, AWriteThePortRefusesFailsAtOnce) {
    const uint8_t byte = 1;
    EXPECT_EQ(Error(host.WriteMemory(&byte, 1, 0x10, 0, 1)), "refused at 16");
    // The run itself goes ahead, and its error comes from the default halt, not from the refused
    // write.
    EXPECT_EQ(Error(host.Run()), "Target stopped at PC 0x00000000 without reaching a breakpoint");
    EXPECT_EQ(port.calls, (std::vector<std::string>{"resume"})) << "the refused write is not held";
}

TEST_F(DebuggerHostTest, ALoadedProgramStartsWithThePcOnTheResumeAndTheRunState) {
    struct Case {
        bool bigEndian;
        hostkit::CoreProfile profile;
        uint64_t entry;
        uint32_t state;
    };
    const Case cases[] = {
        {false, hostkit::CoreProfile::kRClass, 0x08000000, 0xD3},  // ARM, supervisor, IRQ and FIQ masked
        {true, hostkit::CoreProfile::kRClass, 0x08000000, 0x2D3},  // E for big-endian data
        {true, hostkit::CoreProfile::kRClass, 0x08000041, 0x2F3},  // T for a Thumb entry
        {false, hostkit::CoreProfile::kMClass, 0x08000041, 0x01000000},  // xPSR: the Thumb bit
    };
    // The status is put together from bits: supervisor mode 0x13 with IRQ 0x80 and FIQ 0x40 masked
    // is 0xD3, E adds 0x200 for 0x2D3, and T adds 0x20 for 0x2F3. Bit 0 of the entry only selects
    // Thumb, so entry 0x08000041 starts at PC 0x08000040. The four states differ, so a value left
    // in the port by the case before cannot pass for the expected one.
    for (const Case& c : cases) {
        port.calls.clear();
        port.bigEndian = c.bigEndian;
        port.profile = c.profile;
        ASSERT_EQ(LoadProgram(c.entry, 0x40), "");
        uint64_t pc = 0;
        ASSERT_EQ(Error(host.ReadRegister(tolvaric::kProgramCounterId, &pc)), "");
        EXPECT_EQ(pc, c.entry & ~1u) << "the entry is known without asking the target";
        port.nextHalt = {HaltReason::kBreakpoint, 0x08000010, "", {}};
        ASSERT_EQ(Error(host.SetBreakpoint(0x08000010)), "");
        EXPECT_EQ(Error(host.Run()), "");
        // Sends nothing to the port, since the host puts the removal off until the next run. The
        // resume is therefore still the last call in the list.
        ASSERT_EQ(Error(host.RemoveBreakpoint(0x08000010)), "");
        const std::string resume = "resume at " + RecordingPort::Hex(static_cast<uint32_t>(c.entry & ~1u));
        EXPECT_EQ(port.calls.back(), resume);
        EXPECT_EQ(port.registers[CoreRegister::kStatus], c.state) << std::hex << c.entry;
    }
}

TEST_F(DebuggerHostTest, ACoreThatTheLastHaltFoundInTheRunStateGetsNoStatusWrite) {
    port.bigEndian = true;
    const struct {
        std::optional<uint32_t> told;  // CPSR as the halt tells it
        bool written;
    } cases[] = {
        {0x2D3, false},
        {0xF80F02D3, false},  // other condition flags: they do not matter to a run from an entry
        {0x2DF, true},        // system mode
        {0x2F3, true},        // Thumb
        {std::nullopt, true},
    };
    // Each case runs twice: the first run ends in a halt that tells the CPSR or leaves it out, and
    // the second shows whether the host writes the status again. The port is big-endian, so the
    // wanted state is 0x2D3.
    for (const auto& c : cases) {
        port.nextHalt = {HaltReason::kBreakpoint, 0x08000010, "", {}};
        if (c.told) {
            port.nextHalt.registers[CoreRegister::kStatus] = *c.told;
        }
        ASSERT_EQ(LoadProgram(0x08000000, 0x40), "");
        ASSERT_EQ(Error(host.SetBreakpoint(0x08000010)), "");
        ASSERT_EQ(Error(host.Run()), "");
        // Loading again makes the second run start from the entry too, which is where the run
        // state is required.
        ASSERT_EQ(LoadProgram(0x08000000, 0x40), "");
        // Drops the accesses of the first run, whose own status write, if there was one, must not
        // be counted.
        port.calls.clear();
        ASSERT_EQ(Error(host.Run()), "");
        const bool written =
            std::find(port.calls.begin(), port.calls.end(), "write register 16 0x2D3") != port.calls.end();
        EXPECT_EQ(written, c.written) << std::hex << c.told.value_or(0);
    }
}

TEST_F(DebuggerHostTest, BreakpointsStayWhileTheNextRunWantsThemAndGoWhenItDoesNot) {
    port.nextHalt = {HaltReason::kBreakpoint, 0x08000010, "", {}};
    // Each round sets and removes the same breakpoint. The port sees it set once, because the host
    // compares what the target holds with what is wanted only when a run starts.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Error(host.SetBreakpoint(0x08000010)), "");
        ASSERT_EQ(Error(host.Run()), "");
        ASSERT_EQ(Error(host.RemoveBreakpoint(0x08000010)), "");
    }
    port.nextHalt = {HaltReason::kBreakpoint, 0x08000020, "", {}};
    ASSERT_EQ(Error(host.SetBreakpoint(0x08000020)), "");
    ASSERT_EQ(Error(host.Run()), "");
    EXPECT_EQ(port.calls,
              (std::vector<std::string>{"set breakpoint 0x8000010", "resume", "resume",
                                        "clear breakpoint 0x8000010", "set breakpoint 0x8000020", "resume"}));
}

// A write that meets any byte of the breakpoint's instruction lifts it; one beside it leaves it in.
TEST_F(DebuggerHostTest, ASoftwareBreakpointIsTakenOutBeforeAWriteOverIt) {
    port.breakpointsKeepMemory = false;
    port.nextHalt = {HaltReason::kBreakpoint, 0x08000010, "", {}};
    ASSERT_EQ(Error(host.SetBreakpoint(0x08000010)), "");
    // The instruction takes the 4 bytes 0x08000010 to 0x08000013. A write meets it when it starts
    // below 0x08000014 and ends above 0x08000010: 5 bytes from 0x0800000C reach 0x08000010, while
    // 4 bytes stop just short of it.
    const struct {
        uint32_t address;
        size_t size;
        bool lifted;
    } cases[] = {
        {0x08000000, 0x20, true},                         // across it
        {0x08000010, 1, true},                            // at its first byte
        {0x08000011, 4, true},                            // inside it
        {0x08000012, 1, true},    {0x08000013, 1, true},  // at its last byte
        {0x0800000C, 5, true},                            // ending at its first byte
        {0x0800000C, 4, false},   {0x08000014, 4, false},
    };
    for (const auto& c : cases) {
        // Makes sure the breakpoint is in the target before the write. Its calls are cleared, so
        // the list below holds only what the write and the second run cause.
        ASSERT_EQ(Error(host.Run()), "");
        port.calls.clear();
        Write(c.address, std::vector<uint8_t>(c.size, 0));
        ASSERT_EQ(Error(host.Run()), "");
        const std::string write = "write " + RecordingPort::Hex(c.address) + " " + std::to_string(c.size);
        // The order matters: on a target that keeps the replaced instruction and puts it back on
        // clearing, a clear after the write would undo part of the write.
        const std::vector<std::string> expected =
            c.lifted ? std::vector<std::string>{"clear breakpoint 0x8000010", write,
                                                "set breakpoint 0x8000010", "resume"}
                     : std::vector<std::string>{write, "resume"};
        EXPECT_EQ(port.calls, expected) << std::hex << c.address << " " << c.size;
    }
}

TEST_F(DebuggerHostTest, HaltsOtherThanAtABreakpointAreTheRunsError) {
    ASSERT_EQ(Error(host.SetBreakpoint(0x08000010)), "");
    struct Case {
        Halt halt;
        std::string error;
    };
    // The halt's text is the reason of a fault and the time of a time-out. The last case is a
    // breakpoint halt at an address where none was set, which counts as not reaching one.
    const Case cases[] = {
        {{HaltReason::kFault, 0x08000004, "data abort", {}}, "Target stopped at PC 0x08000004: data abort"},
        {{HaltReason::kTimeout, 0x08000008, "10 s", {}},
         "Target did not reach a breakpoint within 10 s (PC 0x08000008)"},
        {{HaltReason::kOther, 0x0800000C, "", {}},
         "Target stopped at PC 0x0800000C without reaching a breakpoint"},
        {{HaltReason::kBreakpoint, 0x08000020, "", {}},
         "Target stopped at PC 0x08000020 without reaching a breakpoint"},
    };
    for (const Case& c : cases) {
        port.nextHalt = c.halt;
        port.registers[CoreRegister::kPc] = 0x00000010;  // where the core stands, e.g. at a caught vector
        EXPECT_EQ(Error(host.Run()), c.error);
        uint64_t pc = 0;
        ASSERT_EQ(Error(host.ReadRegister(tolvaric::kProgramCounterId, &pc)), "");
        EXPECT_EQ(pc, 0x00000010u) << "read from the core, not taken from the halt";
    }
}

TEST_F(DebuggerHostTest, TheRunTimeOutIsTheHostsTimeoutProperty) {
    port.nextHalt = {HaltReason::kBreakpoint, 0, "", {}};
    // The order matters, as all cases share one host and an option stays set. The absent value has
    // to come first, and "abc" after "600" shows that an unusable value gives the default and not
    // the last good one.
    const std::pair<const char*, std::chrono::milliseconds> cases[] = {
        {nullptr, hostkit::kDefaultRunTimeout},
        {"600", std::chrono::seconds(600)},
        {"abc", hostkit::kDefaultRunTimeout},
        {"0", hostkit::kDefaultRunTimeout},
    };
    for (const auto& [value, expected] : cases) {
        if (value != nullptr) {
            host.SetOption("FlashTimeoutValue", value);
        }
        // The answer is ignored: no breakpoint is set, so the halt at 0 is an error, and only the
        // time-out handed to the port counts here.
        host.Run();
        EXPECT_EQ(port.lastTimeout, expected) << (value != nullptr ? value : "absent");
    }
}

TEST_F(DebuggerHostTest, AResetSendsTheHeldMemoryAndDropsTheHeldRegisters) {
    Write(0x08001000, {7});
    ASSERT_EQ(Error(host.WriteRegister(tolvaric::kProgramCounterId, 0x08000000)), "");
    ASSERT_EQ(Error(host.Reset(1)), "");
    uint64_t pc = 0;
    ASSERT_EQ(Error(host.ReadRegister(tolvaric::kProgramCounterId, &pc)), "");
    // The memory write comes before the reset. The PC written by the test never reaches the port,
    // and reading it afterwards asks the core, so the held value is gone.
    EXPECT_EQ(port.calls, (std::vector<std::string>{"write 0x8001000 1", "reset", "read register 15"}));
}

// The file of a program loaded again is read and parsed again only when its size or modification time
// changed, or when it had been modified just before it was read; each load still writes the program into the
// target's RAM.
TEST_F(DebuggerHostTest, AProgramFileIsParsedAgainOnlyWhenItChanged) {
    using std::chrono::minutes;
    // Taken once, so that two steps with the same age get exactly the same modification time and
    // differ in size alone.
    const auto now = std::filesystem::file_time_type::clock::now();
    const struct {
        const char* step;
        bool rewrite;
        uint32_t size;
        uint8_t fill;
        std::optional<minutes> age;  // the modification time set, before now; none: as written
        bool parsed;
    } steps[] = {
        {"first load", true, 0x40, 0xA5, minutes(60), true},
        {"unchanged", false, 0x40, 0xA5, std::nullopt, false},
        {"same size, new time", true, 0x40, 0x5A, minutes(30), true},
        {"new size, the same time", true, 0x80, 0x3C, minutes(30), true},
        {"unchanged again", false, 0x80, 0x3C, std::nullopt, false},
        {"modified just now", true, 0x80, 0xC3, std::nullopt, true},
        {"loaded again at once", false, 0x80, 0xC3, std::nullopt, true},
    };
    // The expected running total, compared with the host's own count after each step: 1, 1, 2, 3,
    // 3, 4, 5.
    uint64_t parses = 0;
    for (const auto& s : steps) {
        if (s.rewrite) {
            WriteProgram(0x08000000, s.size, s.fill);
        }
        if (s.age) {
            // Has to follow the rewrite, which sets the modification time to the present. The
            // steps without an age after a rewrite keep that fresh time, and a file that fresh
            // could change again without its time showing it.
            std::filesystem::last_write_time(directory.Path() + "lib/test.alg", now - *s.age);
        }
        port.calls.clear();
        ASSERT_EQ(LoadWrittenProgram(), "") << s.step;
        // Sends the held program to the port without a run, so that the calls and the memory can
        // be looked at.
        host.Flush();
        parses += s.parsed ? 1 : 0;
        EXPECT_EQ(host.ProgramParses(), parses) << s.step;
        // Shows that a load without a parse writes the program too. The memory check below could
        // not, as the bytes of the load before are still there.
        EXPECT_EQ(port.calls.front(), "write 0x8000000 " + std::to_string(s.size)) << s.step;
        EXPECT_EQ(port.memory[0x08000000 + s.size - 1], s.fill) << s.step;
    }
}

}  // namespace
