// GdbRemotePort against QEMU's gdbstub: tiny hand-assembled ARM programs in RAM, run to breakpoints, in both
// data byte orders; a data abort caught on its vector; a run that never reaches its breakpoint. Skipped where
// qemu-system-arm is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "QemuGdbServer.h"
#include "remote/GdbRemotePort.h"
#include "remote/TcpStream.h"

namespace {

using namespace std::chrono_literals;
using hostkit::CoreRegister;
using hostkit::Halt;
using hostkit::HaltReason;
using remote::BreakpointType;
using remote::GdbRemotePort;
using remote::GdbServerSettings;
using test_support::QemuGdbServer;

constexpr uint32_t kProgram = 0x1000;
constexpr uint32_t kData = 0x2000;
// At kProgram: r0 = 1 + 2, stored at kData, then a loop on itself at kLoop.
const std::vector<uint32_t> kStoreProgram = {
    0xe3a00001,  // mov r0, #1
    0xe2800002,  // add r0, r0, #2
    0xe3a01a02,  // mov r1, #0x2000
    0xe5810000,  // str r0, [r1]
    0xeafffffe,  // b .
};
constexpr uint32_t kLoop = kProgram + 0x10;
// At kProgram: alignment checks on (SCTLR.A), then a word load from an odd address at kAbortingLoad.
const std::vector<uint32_t> kAbortProgram = {
    0xee111f10,  // mrc p15, 0, r1, c1, c0, 0
    0xe3811002,  // orr r1, r1, #2
    0xee011f10,  // mcr p15, 0, r1, c1, c0, 0
    0xe3012001,  // movw r2, #0x1001
    0xe5920000,  // ldr r0, [r2]
    0xeafffffe,  // b .
};
constexpr uint32_t kAbortingLoad = kProgram + 0x10;
// Supervisor mode, IRQ and FIQ masked, ARM state; E selects big-endian data.
constexpr uint32_t kSupervisor = 0x1D3;
constexpr uint32_t kBigEndianData = 1u << 9;

class QemuPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QemuGdbServer::Installed()) {
            GTEST_SKIP()
                << "qemu-system-arm is not installed (apt-get install qemu-system-arm): the tests against "
                   "QEMU's GDB server do not run";
        }
        m_qemu = std::make_unique<QemuGdbServer>();
    }

    GdbRemotePort& Connect(GdbServerSettings settings = remote::PresetFor(remote::GdbServerKind::kQemu)) {
        m_port =
            std::make_unique<GdbRemotePort>(remote::ConnectTcp(m_qemu->Address(), 5s), std::move(settings));
        return *m_port;
    }

    // Code is little-endian in memory in either data byte order (BE8).
    void Load(const std::vector<uint32_t>& words, uint32_t dataFlags) {
        std::vector<uint8_t> bytes;
        for (const uint32_t word : words) {
            for (unsigned shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<uint8_t>(word >> shift));
            }
        }
        m_port->WriteMemory(kProgram, bytes.data(), bytes.size());
        m_port->WriteRegister(CoreRegister::kStatus, kSupervisor | dataFlags);
    }

    std::vector<uint8_t> Read(uint32_t address, size_t count) {
        std::vector<uint8_t> bytes(count);
        m_port->ReadMemory(address, bytes.data(), count);
        return bytes;
    }

  private:
    std::unique_ptr<QemuGdbServer> m_qemu;
    std::unique_ptr<GdbRemotePort> m_port;  // detaches before QEMU ends
};

struct RunCase {
    bool bBigEndian;
    BreakpointType breakpoints;
};

class QemuRunTest : public QemuPortTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(QemuRunTest, AProgramRunsToItsBreakpoint) {
    GdbServerSettings settings = remote::PresetFor(remote::GdbServerKind::kQemu);
    settings.bigEndian = GetParam().bBigEndian;
    settings.breakpoints = GetParam().breakpoints;
    GdbRemotePort& port = Connect(settings);
    EXPECT_EQ(port.Profile(), hostkit::CoreProfile::kRClass);
    EXPECT_EQ(port.BigEndian(), GetParam().bBigEndian);
    Load(kStoreProgram, GetParam().bBigEndian ? kBigEndianData : 0);
    port.SetBreakpoint(kLoop);

    const Halt halt = port.Resume(kProgram, 5s);
    EXPECT_EQ(halt.reason, HaltReason::kBreakpoint);
    EXPECT_EQ(halt.uiPc, kLoop);
    EXPECT_EQ(port.ReadRegister(CoreRegister::kPc), kLoop);
    EXPECT_EQ(port.ReadRegister(hostkit::GeneralRegister(0)), 3u);
    EXPECT_EQ(port.ReadRegister(hostkit::GeneralRegister(1)), kData);
    const std::vector<uint8_t> stored =
        GetParam().bBigEndian ? std::vector<uint8_t>{0, 0, 0, 3} : std::vector<uint8_t>{3, 0, 0, 0};
    EXPECT_EQ(Read(kData, 4), stored);
    port.ClearBreakpoint(kLoop);
}

INSTANTIATE_TEST_SUITE_P(ByteOrdersAndBreakpoints, QemuRunTest,
                         ::testing::Values(RunCase{false, BreakpointType::kSoftware},
                                           RunCase{true, BreakpointType::kSoftware},
                                           RunCase{false, BreakpointType::kHardware},
                                           RunCase{true, BreakpointType::kHardware}));

TEST_F(QemuPortTest, WithoutAByteOrderGivenCpsrETellsIt) {
    GdbRemotePort& port = Connect();
    EXPECT_FALSE(port.BigEndian());
    port.WriteRegister(CoreRegister::kStatus, kSupervisor | kBigEndianData);
    port.Reset(hostkit::ResetMode::kHalt);  // QEMU has no reset command; the byte order is read again
    EXPECT_TRUE(port.BigEndian());
    EXPECT_EQ(port.ReadRegister(CoreRegister::kStatus) & 0x3FF, kSupervisor | kBigEndianData);
}

TEST_F(QemuPortTest, ADataAbortIsAFaultAtTheLoadThatCausedIt) {
    GdbRemotePort& port = Connect();
    Load(kAbortProgram, 0);
    const Halt halt = port.Resume(kProgram, 5s);
    EXPECT_EQ(halt.reason, HaltReason::kFault);
    EXPECT_EQ(halt.sDetail, "data abort");
    EXPECT_EQ(halt.uiPc, kAbortingLoad);
    EXPECT_EQ(port.ReadRegister(CoreRegister::kPc), 0x10u);
    EXPECT_EQ(port.ReadRegister(CoreRegister::kStatus) & 0x1F, 0x17u);  // abort mode
}

TEST_F(QemuPortTest, ARunThatNeverReachesItsBreakpointTimesOutAndThePortStaysUsable) {
    GdbRemotePort& port = Connect();
    Load(kStoreProgram, 0);
    port.SetBreakpoint(kProgram + 0x100);  // never reached
    const Halt halt = port.Resume(kProgram, 100ms);
    EXPECT_EQ(halt.reason, HaltReason::kTimeout);
    EXPECT_EQ(halt.sDetail, "100 ms");
    EXPECT_EQ(halt.uiPc, kLoop);

    port.ClearBreakpoint(kProgram + 0x100);
    const std::vector<uint8_t> zeros(4);
    port.WriteMemory(kData, zeros.data(), zeros.size());
    port.SetBreakpoint(kLoop);
    EXPECT_EQ(port.Resume(kProgram, 5s).reason, HaltReason::kBreakpoint);
    EXPECT_EQ(Read(kData, 4), (std::vector<uint8_t>{3, 0, 0, 0}));
}

TEST_F(QemuPortTest, LargeAccessesArriveWhole) {
    GdbRemotePort& port = Connect();
    std::vector<uint8_t> pattern(10000);
    for (size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] =
            static_cast<uint8_t>(i * 7 + (i >> 8));  // every byte value, '#', '$', '}' and '*' among them
    }
    port.WriteMemory(0x00100000, pattern.data(), pattern.size());
    EXPECT_EQ(Read(0x00100000, pattern.size()), pattern);
    EXPECT_EQ(Read(0xFFFFFFF0, 16).size(), 16u);  // up to the top of the address space
}

}  // namespace
