// What the load-planning tests share: a small device whose areas lie far apart, so that every case shows
// which area a byte falls in, the properties of a plain program load, and image blocks of bytes that are
// never the erased value (so that a byte left out of a load is told from one written).
//
//   bank 0: sector 0 0x0000-0x0FFF, sector 1 0x1000-0x1FFF, OTP area 0x20000-0x200FF
//   bank 1: sector 0 0x10000-0x10FFF
//   every area with one correction byte per 8 data bytes at an address of its own (0xF0......)
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"
#include "image/Image.h"
#include "tolvaric/PropertyValues.h"

namespace loading {

using flashkit::DeviceDescription;
using flashkit::PropertyMap;
using image::ImageBlock;

constexpr uint32_t kSectorBytes = 0x1000;
constexpr uint32_t kSector0 = 0x0000;
constexpr uint32_t kSector1 = 0x1000;
constexpr uint32_t kBank1Sector0 = 0x10000;
constexpr uint32_t kOtp = 0x20000;
constexpr uint32_t kOtpBytes = 0x100;
constexpr uint32_t kSector0Correction = 0xF0000000;
constexpr uint32_t kSector1Correction = 0xF0000200;
constexpr uint32_t kBank1Correction = 0xF0002000;
constexpr uint32_t kOtpCorrection = 0xF0100000;

inline FlashSector Sector(const char* bank, const char* number, const char* type, uint32_t start,
                          uint32_t length, uint32_t correction) {
    return {bank, number, type, start, length, "ECC", correction, length / 8};
}

inline FlashRange Range(uint32_t first, uint32_t last, uint32_t correctionFirst, uint32_t correctionLast) {
    return {true, first, last, correctionFirst, correctionLast};
}

inline DeviceDescription SmallDevice() {
    DeviceDescription device;
    device.sConfigFile = "small.xml";
    device.sLibrary = "Small";
    device.vRanges = {
        {"ProgramFlash", Range(kSector0, kSector1 + kSectorBytes - 1, kSector0Correction, 0xF00003FF)},
        {"DataFlash", Range(kBank1Sector0, kBank1Sector0 + kSectorBytes - 1, kBank1Correction, 0xF00021FF)},
        {"ProgramFlashOtp", Range(kOtp, kOtp + kOtpBytes - 1, kOtpCorrection, kOtpCorrection + 0x1F)},
    };
    device.vBanks = {
        {"0", "Flash", 0, kSector0, kSector1 + kSectorBytes - 1, kSector0Correction, 0xF00003FF},
        {"1", "Flash", 0, kBank1Sector0, kBank1Sector0 + kSectorBytes - 1, kBank1Correction, 0xF00021FF}};
    device.vSectors = {
        Sector("0", "0", "Flash", kSector0, kSectorBytes, kSector0Correction),
        Sector("0", "1", "Flash", kSector1, kSectorBytes, kSector1Correction),
        Sector("0", "-1", "OTP", kOtp, kOtpBytes, kOtpCorrection),
        Sector("1", "0", "Flash", kBank1Sector0, kSectorBytes, kBank1Correction),
    };
    return device;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// A program load of the necessary sectors without ranges, OTP programming or automatic ECC, with `changes`.
inline PropertyMap LoadProperties(const Settings& changes = {}) {
    PropertyMap properties = {
        {"FlashRangeToggle", "0"},
        {"FlashRangeAddr", ""},
        {"FlashProgramVerifyOnly", "0"},
        {"FlashEnableOTP", "0"},
        {"FlashAutoECCSetting", "0"},
        {"FlashEraseSelection", tolvaric::kNecessarySectorsOnly},
        {"FlashVerifySetting", tolvaric::kFastVerification},
        {"FlashBank0Sector0", "0"},
        {"FlashBank0Sector1", "0"},
        {"FlashBank1Sector0", "0"},
    };
    for (const auto& change : changes) {
        properties[change.first] = change.second;
    }
    return properties;
}

// Range mode with `ranges` ("LOW-HIGH,...").
inline Settings InRanges(const std::string& ranges) {
    return {{"FlashRangeToggle", "1"}, {"FlashRangeAddr", ranges}};
}

// `size` bytes at `address`, none of them the erased value, differing with `seed`.
inline image::ImageBlock Block(uint32_t address, size_t size, uint8_t seed = 1) {
    image::ImageBlock block{address, std::vector<uint8_t>(size)};
    for (size_t i = 0; i < size; ++i) {
        block.vBytes[i] = static_cast<uint8_t>((seed + i * 7) % 0xFF);
    }
    return block;
}

// A block's place, as the tables give what they expect.
struct Span {
    uint32_t uiAddress;
    uint64_t ullSize;
    bool operator==(const Span& other) const {
        return uiAddress == other.uiAddress && ullSize == other.ullSize;
    }
};

inline std::vector<Span> SpansOf(const std::vector<image::ImageBlock>& blocks) {
    std::vector<Span> spans;
    for (const image::ImageBlock& block : blocks) {
        spans.push_back({block.uiAddress, block.vBytes.size()});
    }
    return spans;
}

inline std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << std::hex << "0x" << span.uiAddress << "+0x" << span.ullSize << std::dec;
}

}  // namespace loading
