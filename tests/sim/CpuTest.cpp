// The simulated processor: runs that fault name the place, and the engine renewal that keeps Unicorn's
// translation buffer from filling carries the processor's state over unchanged.
#include "sim/Cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/SimulatedDevice.h"

namespace {

using hostkit::CoreRegister;

constexpr uint32_t kRam = 0x08000000;
constexpr auto kBreakpoint = sim::Cpu::Stop::Kind::kBreakpoint;

void PutLittleEndian(std::vector<uint8_t>& code, uint32_t value, int size) {
    for (int b = 0; b < size; ++b) {
        code.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
}

// Code of `count` instructions in blocks of two, a no-op and a branch to the next instruction: ARM code, or
// Thumb code for the M3. Code is little-endian in BE8 as well. The no-op moves register `variant` to itself,
// so that variants are different code that does the same.
std::vector<uint8_t> TinyBlocks(size_t count, bool thumb, unsigned variant = 0) {
    std::vector<uint8_t> code;
    for (size_t i = 0; i < count; ++i) {
        // mov rV, rV; b to the next instruction
        if (thumb) {
            PutLittleEndian(code, i % 2 == 0 ? 0x4600 | variant * 9 : 0xE7FF, 2);
        } else {
            PutLittleEndian(code, i % 2 == 0 ? 0xE1A00000 | variant * 0x1001 : 0xEAFFFFFF, 4);
        }
    }
    return code;
}

// Writes `code` to RAM and runs it from its start to its end.
sim::Cpu::Stop::Kind RunCode(sim::SimulatedDevice& device, const std::vector<uint8_t>& code) {
    device.WriteMemory(kRam, code.data(), code.size());
    device.Processor().SetProgramCounter(kRam);
    return device.RunUntilStop({kRam + static_cast<uint32_t>(code.size())}, code.size()).kind;
}

// Unicorn 2.0.1 without renewal crashes in here once its translation buffer has filled (about 1.25 GiB are
// translated, 1.57 MB per iteration). Each load changes the code after its first instructions, which are
// the same: the one engine that ran it must translate it anew (code loaded again unchanged keeps its
// translation, and so does another program, which the CPU tells by its first instructions).
TEST(CpuTest, ReloadedCodeBeyondTheTranslationBufferRuns) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    std::vector<uint8_t> variants[] = {TinyBlocks(8192, false, 0), TinyBlocks(8192, false, 1)};
    const std::vector<uint8_t> entry = TinyBlocks(16, false, 0);
    std::copy(entry.begin(), entry.end(), variants[1].begin());
    for (int i = 0; i < 800; ++i) {
        ASSERT_EQ(RunCode(device, variants[i % 2]), kBreakpoint) << "iteration " << i;
    }
    EXPECT_GE(device.Processor().Renewals(), 6u);
    EXPECT_EQ(device.Processor().InstructionsExecuted(), 800u * 8192);
}

// A load that leaves the code as it was keeps its translation; one that changes only its far end, beyond the
// first page, runs the new code.
TEST(CpuTest, ReloadedCodeRunsAsLoaded) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    sim::Cpu& cpu = device.Processor();
    const auto runWithLast = [&](uint32_t instruction) {
        std::vector<uint8_t> code = TinyBlocks(2048, false);
        PutLittleEndian(code, instruction, 4);
        cpu.WriteRegister(CoreRegister::kR0, 0);
        EXPECT_EQ(RunCode(device, code), kBreakpoint);
        return cpu.ReadRegister(CoreRegister::kR0);
    };
    EXPECT_EQ(runWithLast(0xE3A00001), 1u);  // mov r0, #1
    EXPECT_EQ(runWithLast(0xE3A00001), 1u) << "loaded again unchanged";
    EXPECT_EQ(runWithLast(0xE3A00002), 2u) << "the last instruction changed";  // mov r0, #2
}

// Programs loaded in turn at one address (a programming and a verify algorithm, block after block) each run
// as loaded, and each is translated once while it stays as it was; one whose code changes runs the new code,
// only its changed code translated anew.
TEST(CpuTest, ProgramsLoadedInTurnAtOneAddressRunAsLoadedAndAreTranslatedOnce) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    sim::Cpu& cpu = device.Processor();
    // Program `variant` with mov r0, #`result` as its 21st instruction, far from its first ones and from the
    // stop at its end (Unicorn translates the block before a stop again at every run).
    const auto program = [](unsigned variant, uint32_t result) {
        std::vector<uint8_t> code = TinyBlocks(256, false, variant);
        std::vector<uint8_t> move;
        PutLittleEndian(move, 0xE3A00000 | result, 4);
        std::copy(move.begin(), move.end(), code.begin() + 4 * 20);
        return code;
    };
    const struct {
        const char* step;
        std::vector<uint8_t> code;
        uint32_t result;
        bool translated;  // whether the run translates the program anew
    } steps[] = {
        {"first program", program(0, 1), 1, true},
        {"second program", program(1, 2), 2, true},
        {"first again", program(0, 1), 1, false},
        {"second again", program(1, 2), 2, false},
        {"first with one instruction changed", program(0, 3), 3, false},
        {"second after it", program(1, 2), 2, false},
        {"first as changed", program(0, 3), 3, false},
        {"third", program(2, 4), 4, true},
        {"fourth", program(3, 5), 5, true},
        {"fifth: more programs than engines kept", program(4, 6), 6, true},
        {"second, its engine used longest ago", program(1, 2), 2, true},
        {"fifth again", program(4, 6), 6, false},
    };
    for (const auto& s : steps) {
        const uint64_t before = cpu.InstructionsTranslated();
        cpu.WriteRegister(CoreRegister::kR0, 0);
        ASSERT_EQ(RunCode(device, s.code), kBreakpoint) << s.step;
        EXPECT_EQ(cpu.ReadRegister(CoreRegister::kR0), s.result) << s.step;
        // A program is translated anew when most of its 256 instructions are.
        EXPECT_EQ(cpu.InstructionsTranslated() - before > 128, s.translated) << s.step;
    }
}

// Unicorn looks at its stops when it translates code: a stop that comes or goes in code that has run before
// must take effect all the same.
TEST(CpuTest, StopsThatComeOrGoInCodeThatRanBeforeTakeEffect) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    sim::Cpu& cpu = device.Processor();
    const std::vector<uint8_t> code = TinyBlocks(16, false);
    const uint32_t end = kRam + static_cast<uint32_t>(code.size());
    ASSERT_EQ(RunCode(device, code), kBreakpoint);
    cpu.SetProgramCounter(kRam);
    const sim::Cpu::Stop early = device.RunUntilStop({kRam + 0x20, end}, 100);
    EXPECT_EQ(early.kind, kBreakpoint);
    EXPECT_EQ(early.uiPc, kRam + 0x20) << "a new stop inside code translated without it";
    cpu.SetProgramCounter(kRam);
    const sim::Cpu::Stop late = device.RunUntilStop({end}, 100);
    EXPECT_EQ(late.uiPc, end) << "the stop taken away does not halt the run any more";
}

// The core registers by name, on the ARM and the Thumb cores: each holds what was written to it alone (the PC
// without the Thumb bit), and SP, LR and the status flags are the ones the instructions see.
TEST(CpuTest, CoreRegistersByNameAreTheCoresOwn) {
    for (const char* chip : {"tv5702-r4le", "tv5701-r4be", "tv5703-m3be"}) {
        SCOPED_TRACE(chip);
        sim::SimulatedDevice device(sim::LoadShippedChip(chip));
        sim::Cpu& cpu = device.Processor();
        const bool thumb = device.Chip().core == sim::CoreType::kCortexM3;
        // The PC first: writing it sets the instruction set state, which the status register then gives.
        cpu.WriteRegister(CoreRegister::kPc, kRam + 0x201);
        const uint32_t status = (cpu.ReadRegister(CoreRegister::kStatus) & ~hostkit::kStatusConditionFlags) |
                                0x90000000u | (thumb ? hostkit::kCpsrThumb : 0);  // N, V
        cpu.WriteRegister(CoreRegister::kStatus, status);
        for (unsigned index = 0; index < static_cast<unsigned>(CoreRegister::kPc); ++index) {
            cpu.WriteRegister(hostkit::GeneralRegister(index), 0x08000101u + 0x100u * index);
        }
        for (unsigned index = 0; index < static_cast<unsigned>(CoreRegister::kPc); ++index) {
            EXPECT_EQ(cpu.ReadRegister(hostkit::GeneralRegister(index)), 0x08000101u + 0x100u * index)
                << "register " << index;
        }
        EXPECT_EQ(cpu.ReadRegister(CoreRegister::kPc), kRam + 0x200);
        EXPECT_EQ(cpu.ReadRegister(CoreRegister::kStatus), status);

        // mov r0, sp; mov r1, lr; mrs r2, cpsr
        std::vector<uint8_t> code;
        for (uint32_t instruction : thumb ? std::vector<uint32_t>{0x4668, 0x4671, 0xF3EF, 0x8200}
                                          : std::vector<uint32_t>{0xE1A0000D, 0xE1A0100E, 0xE10F2000}) {
            PutLittleEndian(code, instruction, thumb ? 2 : 4);
        }
        ASSERT_EQ(RunCode(device, code), kBreakpoint);
        EXPECT_EQ(cpu.ReadRegister(hostkit::GeneralRegister(0)), 0x08000101u + 0x100u * 13) << "sp";
        EXPECT_EQ(cpu.ReadRegister(hostkit::GeneralRegister(1)), 0x08000101u + 0x100u * 14) << "lr";
        EXPECT_EQ(cpu.ReadRegister(hostkit::GeneralRegister(2)) & hostkit::kStatusConditionFlags,
                  0x90000000u);
    }
}

class CpuRenewalTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CpuRenewalTest, CarriesRegistersAndMemoryOver) {
    sim::SimulatedDevice device(sim::LoadShippedChip(GetParam()));
    sim::Cpu& cpu = device.Processor();
    const bool thumb = device.Chip().core == sim::CoreType::kCortexM3;
    const std::vector<uint8_t> code = TinyBlocks(16, thumb);
    const uint32_t end = kRam + static_cast<uint32_t>(code.size());
    cpu.SetRenewalThreshold(1);
    ASSERT_EQ(RunCode(device, code), kBreakpoint);
    ASSERT_EQ(cpu.Renewals(), 0u);

    // R0-R12, SP and LR.
    std::vector<CoreRegister> ids;
    for (unsigned index = 0; index < static_cast<unsigned>(CoreRegister::kPc); ++index) {
        ids.push_back(hostkit::GeneralRegister(index));
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        cpu.WriteRegister(ids[i], 0x10203040u + 0x01010101u * static_cast<uint32_t>(i));
    }
    cpu.SetProgramCounter(end);
    // N, Z, C, V, and the state the run starts in.
    cpu.WriteRegister(CoreRegister::kStatus, cpu.ReadRegister(CoreRegister::kStatus) | 0xF0000000u |
                                                 (thumb ? hostkit::kCpsrThumb : 0));
    std::vector<uint32_t> registers;
    for (CoreRegister id : ids) {
        registers.push_back(cpu.ReadRegister(id));
    }
    const uint32_t status = cpu.ReadRegister(CoreRegister::kStatus);
    const std::vector<uint8_t> word = {0xA5, 0x5A, 0x0F, 0xF0};
    device.WriteMemory(kRam + 0x1000, word.data(), word.size());  // RAM
    device.WriteMemory(0xFFFFFF48, word.data(), word.size());     // a register page
    std::vector<uint8_t> flash(4);
    device.ReadMemory(0xFFFFFFF0, flash.data(), flash.size());

    ASSERT_EQ(device.RunUntilStop({end}, 10).kind, kBreakpoint) << "starts at the breakpoint: nothing runs";
    ASSERT_EQ(cpu.Renewals(), 1u);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(cpu.ReadRegister(ids[i]), registers[i]) << "register " << i;
    }
    EXPECT_EQ(cpu.ReadRegister(CoreRegister::kStatus), status);
    EXPECT_EQ(cpu.ProgramCounter(), end);
    std::vector<uint8_t> bytes(4);
    device.ReadMemory(kRam + 0x1000, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, word);
    device.ReadMemory(0xFFFFFF48, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, word);
    device.ReadMemory(0xFFFFFFF0, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, flash) << "fixed words";

    // The renewed engine runs the code in the core's state, reaches the flash cells and the controller.
    cpu.SetProgramCounter(kRam);
    EXPECT_EQ(device.RunUntilStop({end}, code.size()).kind, kBreakpoint);
    EXPECT_EQ(cpu.Renewals(), 1u) << "a run that starts at a breakpoint translates nothing";
    EXPECT_EQ(RunCode(device, code), kBreakpoint);
    EXPECT_EQ(cpu.Renewals(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cores, CpuRenewalTest, ::testing::Values("tv5701-r4be", "tv5703-m3be"));

TEST(CpuTest, FaultsEndTheRunNamingThePc) {
    const struct {
        const char* what;
        uint32_t arm;    // the faulting instruction in ARM state
        uint32_t thumb;  // and in Thumb state
        uint32_t r1;
        uint32_t start;
        uint32_t place;  // the PC in the text: the faulting instruction, or the address fetched
    } cases[] = {
        {"store to flash", 0xE5810000, 0x6008, 0x00001000, kRam, kRam + 0x10},  // str r0, [r1]
        {"undefined instruction", 0xE7F000F0, 0xDE00, 0, kRam, kRam + 0x10},    // udf #0
        {"fetch from unmapped memory", 0, 0, 0, 0x20000000, 0x20000000},
        {"byte access to the controller", 0xE5C10000, 0x7008, 0xFFF87000, kRam, kRam + 0x10},  // strb
    };
    for (const char* chip : {"tv5701-r4be", "tv5703-m3be"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(chip) + ": " + c.what);
            sim::SimulatedDevice device(sim::LoadShippedChip(chip));
            const bool thumb = device.Chip().core == sim::CoreType::kCortexM3;
            std::vector<uint8_t> code = TinyBlocks(thumb ? 8 : 4, thumb);
            PutLittleEndian(code, thumb ? c.thumb : c.arm, thumb ? 2 : 4);
            device.WriteMemory(kRam, code.data(), code.size());
            device.Processor().WriteRegister(hostkit::GeneralRegister(1), c.r1);
            device.Processor().SetProgramCounter(c.start);
            const sim::Cpu::Stop stop = device.RunUntilStop({kRam + 0x100}, 1000);
            EXPECT_NE(stop.kind, kBreakpoint);
            EXPECT_EQ(stop.uiPc, c.place);
            EXPECT_FALSE(stop.sReason.empty()) << "says why";
            EXPECT_EQ(device.Processor().ProgramCounter(), c.place);
            std::vector<uint8_t> cells(4);
            device.ReadMemory(0x00001000, cells.data(), cells.size());
            EXPECT_EQ(cells, std::vector<uint8_t>(4, 0xFF)) << "flash unchanged";
        }
    }
}

}  // namespace
