/*
 * Turns setting texts into typed values for a load, in three separate steps: the image request,
 * the load's own options, and the mode that the finished host properties amount to. Settings that
 * are not given stay nullopt, or take a default spelled out here, so later code can tell "not
 * given" from a value. Bad values throw, and the first one read is the one reported.
 */
#include "LoadSettings.h"

#include "OperationSettings.h"
#include "ResetSetting.h"
#include "TargetBackends.h"
#include "flashkit/FlashOptions.h"
#include "flashkit/LoadShape.h"
#include "flashkit/NumberText.h"
#include "tolvaric/PropertyNames.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::ErasesTouchedSectors;
using flashkit::kMostJoinGap;
using flashkit::kNecessarySectorsOnly;
using flashkit::kNoVerification;
using flashkit::ParseNumber;
using flashkit::PropertyMap;
using toolkit::UsageError;

namespace {

std::optional<uint32_t> ReadBlockSize(const SettingValues& settings) {
    if (!settings.Has("block-size")) {
        return std::nullopt;
    }
    const auto size =
        static_cast<uint32_t>(ParseNumber(settings.ValueOr("block-size", ""), settings.Label("block-size")));
    // Zero is refused and not read as "not given"; leaving the setting out is the way to get the
    // target's choice.
    if (size == 0) {
        throw UsageError(settings.Label("block-size") + ": must be at least 1");
    }
    return size;
}

std::optional<uint32_t> ReadJoinGap(const SettingValues& settings) {
    if (!settings.Has("join-gap")) {
        return std::nullopt;
    }
    // Unlike the block size, a gap of 0 is not refused here, and it differs from nullopt.
    return static_cast<uint32_t>(
        ParseNumber(settings.ValueOr("join-gap", ""), settings.Label("join-gap"), kMostJoinGap));
}

}  // namespace

image::ImageRequest ReadImageRequest(const std::string& path, const SettingValues& settings) {
    image::ImageRequest request;
    request.sPath = path;
    request.bAllowIncomplete = settings.IsOn("allow-incomplete");
    if (settings.Has("format")) {
        request.format = image::ParseImageFormatName(settings.ValueOr("format", ""));
        // An unknown name gives an empty format, which would otherwise look the same as no
        // --format at all.
        if (!request.format) {
            throw UsageError(settings.Label("format") + ": expected elf, hex, srec or bin, not '" +
                             settings.ValueOr("format", "") + "'");
        }
    }
    // Left empty when not given, so a base of 0 remains a request of its own.
    if (settings.Has("base")) {
        request.base =
            static_cast<uint32_t>(ParseNumber(settings.ValueOr("base", ""), settings.Label("base")));
    }
    return request;
}

LoadSettings ReadLoadSettings(const std::string& command, const SettingValues& settings) {
    LoadSettings read;
    // The order of these reads is the order in which bad options are reported; keep it when adding
    // one.
    read.blockSize = ReadBlockSize(settings);
    read.joinGap = ReadJoinGap(settings);
    // Behind a GDB server the core runs on its own after a load unless it is stopped: halted by default.
    if (command == "program") {
        // The default reset comes from the selected backend. For verify the field stays nullopt,
        // and a --reset setting is not even read.
        read.reset = ReadResetMode(settings, SelectedTargetBackend(settings).pResetAfterLoad);
    }
    read.bForce = settings.IsOn("force");
    read.bDryRun = settings.IsOn("dry-run");
    // On unless turned off: not given is true, given and on is true, given and off is false.
    read.bSkipUnchanged = !settings.Has("skip-unchanged") || settings.IsOn("skip-unchanged");
    read.bKeepUnwritten = settings.IsOn("keep-unwritten");
    read.bFresh = settings.IsOn("fresh");
    read.layoutSvg = OptionalValue(settings, "layout-svg");
    return read;
}

LoadMode ReadLoadMode(const PropertyMap& properties) {
    LoadMode mode;
    // The properties must be complete: at() throws std::out_of_range for a missing name. Flags are
    // compared as text, so only exactly "1" counts as on.
    mode.bVerifyOnly = properties.at(tolvaric::kFlashProgramVerifyOnly) == "1";
    // Anything other than the none setting counts as verifying.
    mode.bVerifies = properties.at(tolvaric::kFlashVerifySetting) != kNoVerification;
    mode.bRangeMode = properties.at(tolvaric::kFlashRangeToggle) == "1";
    mode.sRanges = properties.at(tolvaric::kFlashRangeAddr);
    mode.bNecessarySectorsOnly = properties.at(tolvaric::kFlashEraseSelection) == kNecessarySectorsOnly;
    mode.bErasesTouchedSectors = ErasesTouchedSectors(properties);
    return mode;
}

}  // namespace tolflash
