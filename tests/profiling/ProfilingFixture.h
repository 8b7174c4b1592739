// A device on a scripted host with the two profiling algorithms, the profiling options and the family's
// sector properties (bank 0 sectors 0-14, bank 1 sectors 0-11, bank 7 sectors 0-15; none ticked).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeAlgorithms.h"

namespace profiling_test {

constexpr uint64_t kSavedPc = 0x12345678;
constexpr uint64_t kStartExit = 0x08000100;  // "_pexit" of StartDevice.alg
constexpr uint64_t kProfEntry = 0x08000400;
constexpr uint64_t kProfExit = 0x08000500;  // "pexit" of ProfDevice.alg
constexpr uint64_t kBank0Mask = 0x08003004;
constexpr uint64_t kBank1Mask = 0x08003008;
constexpr uint64_t kBank7Mask = 0x08003010;
constexpr uint64_t kResultTable = 0x08010000;  // "_oVBL_ValidationData"
constexpr size_t kRecords = 96;
constexpr std::time_t kProfiledAt = 1709629625;  // 2024-03-05 09:07:05 UTC

inline test_support::ScriptedProgram StartDeviceProgram() {
    test_support::ScriptedProgram program;
    program.entryPc = 0x08000000;
    program.symbols = {{"_pexit", kStartExit},
                       {"_u32PllCtrl1", 0x08002000},
                       {"_u32PllCtrl2", 0x08002004},
                       {"_u16Hclk", 0x08002008}};
    return program;
}

inline test_support::ScriptedProgram ProfDeviceProgram() {
    test_support::ScriptedProgram program;
    program.entryPc = kProfEntry;
    program.symbols = {{"pexit", kProfExit},
                       {"_u8Rwait", 0x08003000},
                       {"_u8Ewait", 0x08003001},
                       {"_u16Hclk", 0x08003002},
                       {"_u32Bank0SelectedSectors", kBank0Mask},
                       {"_u32Bank1SelectedSectors", kBank1Mask},
                       {"_u64Bank7SelectedSectors", kBank7Mask},
                       {"_oVBL_ValidationData", kResultTable}};
    return program;
}

// Position of a sector in the selection list and the result table.
inline size_t PositionOf(uint32_t bank, uint32_t sector) {
    return (bank == 7 ? 32 : bank * 16) + sector;
}

// The host, the device on it and the helpers of the profiling tests; table cases make one each.
class ProfilingRig {
  public:
    ProfilingRig()
        : device(std::make_unique<FlashTolvaric>(&host, "TV57 profiling board", "XR4ISA", "reserved")) {
        test_support::ConfigureSmallFlash(*device);
        device->m_bBigEndian = false;
        test_support::SetQuietFlashOptions(host);
        host.AddProgram("StartDevice.alg", StartDeviceProgram());
        host.AddProgram("ProfDevice.alg", ProfDeviceProgram());
        host.SetRegister(527, kSavedPc);
        host.SetOption("FlashAutoECCSetting", "0");
        host.SetOption("FlashTimeoutValue", "20");
        host.SetOption("FlashProfilePLL1", "12345678");
        host.SetOption("FlashProfilePLL2", "9abc");
        host.SetOption("FlashProfileHCLK", "80");
        host.SetOption("FlashProfileRWAIT", "3");
        host.SetOption("FlashProfileEWAIT", "1");
        host.SetOption("FlashProfileOutput", "");
        for (const auto& [bank, sectors] : {std::pair<uint32_t, uint32_t>{0, 15}, {1, 12}, {7, 16}}) {
            for (uint32_t sector = 0; sector < sectors; ++sector) {
                host.SetOption(SectorProperty(bank, sector), "0");
            }
        }
        host.ClearJournal();
    }

    static std::string SectorProperty(uint32_t bank, uint32_t sector) {
        return "FlashBank" + std::to_string(bank) + "Sector" + std::to_string(sector);
    }

    void Select(std::initializer_list<std::pair<uint32_t, uint32_t>> sectors) {
        for (const auto& [bank, sector] : sectors) {
            host.SetOption(SectorProperty(bank, sector), "1");
        }
    }

    // Puts `record` into the target's result table at `position`, as the profiling algorithm leaves it.
    void PutRecord(size_t position, const ProfileRecord& record) {
        std::vector<uint8_t> bytes(sizeof record);
        std::memcpy(bytes.data(), &record, sizeof record);
        host.WriteBytes(kResultTable + sizeof record * position, bytes);
    }

    // Journal entries without the per-sector property queries of the selection list.
    std::vector<std::string> JournalWithoutSectorQueries() const {
        std::vector<std::string> entries;
        for (const std::string& entry : host.Journal()) {
            if (entry.rfind("GetProperty(FlashBank", 0) != 0) {
                entries.push_back(entry);
            }
        }
        return entries;
    }

    // The report shows local time; a fixed zone and calendar time give every report the same stamp.
    void FixReportClock() {
        setenv("TZ", "UTC0", 1);
        tzset();
        device->m_ProfileClock = [] { return kProfiledAt; };
    }

    // The device's identification area that the report header shows.
    void PutHeaderArea() {
        const std::string symbolization = "TV57-A1 LOT 4711";
        host.WriteBytes(0xF00801E0, std::vector<uint8_t>(symbolization.begin(), symbolization.end()));
        host.WriteBytes(0xF0080160, {0xCD, 0xAB, 0x01, 0x57});  // ASIC
        host.WriteBytes(0xF0080164, {0xEE, 0xFF, 0xC0, 0x00});  // lot
        host.WriteBytes(0xF0080168, {0x2E, 0x1F});              // flow
        host.WriteBytes(0xF008016B, {0x0B});                    // wafer
        host.WriteBytes(0xF008016C, {0x12, 0x00, 0xA0, 0x00});  // X, Y
    }

    std::string Property(const std::string& name) const { return host.Property(name).value_or("<absent>"); }

    test_support::ScriptedHost host;
    std::unique_ptr<FlashTolvaric> device;
};

class ProfilingFixture : public ::testing::Test, public ProfilingRig {};

// A record with every figure set, as a measured sector gives it.
inline ProfileRecord MeasuredRecord() {
    ProfileRecord record{};
    record.VTIndex = 1;
    record.VTRefPV = 2;
    record.VTMin = 100;
    record.VTMax = 140;
    record.VTBits = 5000;
    record.VTMean = 120.5f;
    record.VTStdDev = 3.25f;
    record.BccIndex = 3;
    record.BccRefEV = 4;
    record.BccMin = 20;
    record.BccMax = 30;
    record.BccBit = 700;
    record.BccMean = 25.0f;
    record.BccStdDev = 1.5f;
    record.VTRefRv = 5;
    record.BccRefRI = 6;
    return record;
}

}  // namespace profiling_test
