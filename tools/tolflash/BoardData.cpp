#include "BoardData.h"

#include "SerialFormat.h"
#include "common/TextFormat.h"
#include "flashkit/ImageErrors.h"
#include "flashkit/NumberText.h"
#include "image/FileBytes.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::ParseNumber;
using flashkit::ReadingImage;
using toolkit::UsageError;

namespace {

std::string ReplacedNote(const std::string& what, uint64_t replaced) {
    return replaced == 0 ? ""
                         : FormatText("%s replaced %llu image bytes", what.c_str(),
                                      static_cast<unsigned long long>(replaced));
}

SerialWritten AddSerial(image::Image& image, const SettingValues& settings) {
    const SerialFormat format(settings.ValueOr("serial", ""), settings.Label("serial"));
    if (!settings.Has("serial-number")) {
        throw UsageError(settings.Label("serial") +
                         ": needs --serial-number, or --targets or --log to draw "
                         "one from the counter file");
    }
    SerialWritten serial;
    serial.ullNumber =
        ParseNumber(settings.ValueOr("serial-number", ""), settings.Label("serial-number"), UINT64_MAX);
    serial.uiAddress = format.Address();
    serial.ullReplaced = image.Overlay(format.Address(), format.Bytes(serial.ullNumber));
    return serial;
}

std::vector<PatchWritten> AddPatches(image::Image& image, const SettingValues& settings) {
    std::vector<PatchWritten> patches;
    std::string list = settings.ValueOr("patch", "");
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string item = list.substr(0, comma);
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon + 1 == item.size()) {
            throw UsageError(settings.Label("patch") + ": expected ADDR:FILE, not '" + item + "'");
        }
        const auto address =
            static_cast<uint32_t>(ParseNumber(item.substr(0, colon), settings.Label("patch")));
        const image::FileBytes file = ReadingImage([&] { return image::FileBytes(item.substr(colon + 1)); });
        const image::ByteView bytes = file.View();
        if (!image::Image::FitsAddressSpace(address, bytes.size())) {
            throw UsageError(settings.Label("patch") + ": " + item +
                             " reaches past the 32-bit address space");
        }
        patches.push_back({item, image.Overlay(address, std::vector<uint8_t>(bytes.begin(), bytes.end()))});
    }
    return patches;
}

std::string SerialNote(const SerialWritten& serial) {
    const std::string note = FormatText("serial %llu at 0x%08X",
                                        static_cast<unsigned long long>(serial.ullNumber), serial.uiAddress);
    return serial.ullReplaced == 0 ? note
                                   : note + FormatText(" (over %llu placeholder bytes of the image)",
                                                       static_cast<unsigned long long>(serial.ullReplaced));
}

std::string PatchesNote(const std::vector<PatchWritten>& patches) {
    std::string notes;
    for (const PatchWritten& patch : patches) {
        const std::string note = ReplacedNote("patch " + patch.sItem, patch.ullReplaced);
        notes += notes.empty() || note.empty() ? note : ", " + note;
    }
    return notes;
}

}  // namespace

void AddBoardData(image::Image& image, const SettingValues& settings, bool programs, BoardData& data) {
    if (settings.Has("serial") && (programs || settings.Has("serial-number"))) {
        data.serial = AddSerial(image, settings);
    }
    if (settings.Has("patch")) {
        data.vPatches = AddPatches(image, settings);
    }
}

std::string BoardDataNote(const BoardData& data) {
    const std::string serial = data.serial ? SerialNote(*data.serial) : "";
    const std::string patches = PatchesNote(data.vPatches);
    return serial.empty() || patches.empty() ? serial + patches : serial + ", " + patches;
}

void AddBoardDataJson(const BoardData& data, toml::table& fields) {
    if (data.serial) {
        fields.insert("serialNumber", static_cast<int64_t>(data.serial->ullNumber));
        fields.insert("serialAddress", FormatText("0x%08X", data.serial->uiAddress));
        fields.insert("serialReplacedBytes", static_cast<int64_t>(data.serial->ullReplaced));
    }
    if (!data.vPatches.empty()) {
        toml::array patches;
        for (const PatchWritten& patch : data.vPatches) {
            patches.push_back(patch.sItem);
        }
        fields.insert("patches", std::move(patches));
    }
}

}  // namespace tolflash
