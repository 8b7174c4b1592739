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

std::string AddSerial(image::Image& image, const SettingValues& settings, toml::table& fields) {
    const SerialFormat format(settings.ValueOr("serial", ""), settings.Label("serial"));
    if (!settings.Has("serial-number")) {
        throw UsageError(settings.Label("serial") +
                         ": needs --serial-number, or --targets or --log to draw "
                         "one from the counter file");
    }
    const uint64_t number =
        ParseNumber(settings.ValueOr("serial-number", ""), settings.Label("serial-number"), UINT64_MAX);
    const uint64_t replaced = image.Overlay(format.Address(), format.Bytes(number));
    fields.insert("serialNumber", static_cast<int64_t>(number));
    fields.insert("serialAddress", FormatText("0x%08X", format.Address()));
    fields.insert("serialReplacedBytes", static_cast<int64_t>(replaced));
    const std::string note =
        FormatText("serial %llu at 0x%08X", static_cast<unsigned long long>(number), format.Address());
    return replaced == 0 ? note
                         : note + FormatText(" (over %llu placeholder bytes of the image)",
                                             static_cast<unsigned long long>(replaced));
}

std::string AddPatches(image::Image& image, const SettingValues& settings, toml::table& fields) {
    std::string notes;
    toml::array patches;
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
        const uint64_t replaced = image.Overlay(address, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        patches.push_back(item);
        const std::string note = ReplacedNote("patch " + item, replaced);
        notes += notes.empty() || note.empty() ? note : ", " + note;
    }
    if (!patches.empty()) {
        fields.insert("patches", std::move(patches));
    }
    return notes;
}

}  // namespace

std::string AddBoardData(image::Image& image, const SettingValues& settings, bool programs,
                         toml::table& fields) {
    const bool serialGiven = settings.Has("serial") && (programs || settings.Has("serial-number"));
    const std::string serial = serialGiven ? AddSerial(image, settings, fields) : "";
    const std::string patches = settings.Has("patch") ? AddPatches(image, settings, fields) : "";
    return serial.empty() || patches.empty() ? serial + patches : serial + ", " + patches;
}

}  // namespace tolflash
