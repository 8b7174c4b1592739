// What program and verify take from the settings, read once into types and checked as a user meets them: the
// image's format and base before the image is read, the rest after the image and the board's data, so that
// a bad image is told before a bad load option. What the load takes from the host properties is read once
// too, after they are built (LoadMode).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Settings.h"
#include "flashkit/HostProperties.h"
#include "flashkit/Target.h"
#include "image/ImageLoader.h"

namespace tolflash {

using flashkit::PropertyMap;
using flashkit::Target;

struct LoadSettings {
    std::optional<uint32_t> blockSize;       // --block-size; nullopt: the target's own choice
    std::optional<uint32_t> joinGap;         // --join-gap; nullopt: the target's own choice
    std::optional<Target::ResetMode> reset;  // after a program load; nullopt: none
    bool bForce = false;                     // an ELF image of the other byte order is loaded all the same
    bool bDryRun = false;
    bool bSkipUnchanged = true;  // asked for (the default); done only where the load erases what it touches
    bool bKeepUnwritten = false;
    bool bFresh = false;                   // the file of kept bytes is set aside with the flash
    std::optional<std::string> layoutSvg;  // --layout-svg FILE
};

// The image at `path` as --format, --base and --allow-incomplete ask for it. Throws a usage error for an
// unknown format or a bad base.
image::ImageRequest ReadImageRequest(const std::string& path, const SettingValues& settings);

// `command` is program or verify. Throws a usage error for a bad --block-size, --join-gap or --reset, in that
// order.
LoadSettings ReadLoadSettings(const std::string& command, const SettingValues& settings);

// What the host properties make of the load.
struct LoadMode {
    bool bVerifyOnly = false;
    bool bVerifies = true;  // the verify setting is not none
    bool bRangeMode = false;
    std::string sRanges;  // the range text, as the property holds it
    bool bNecessarySectorsOnly = false;
    bool bErasesTouchedSectors = false;  // see ErasesTouchedSectors
};

LoadMode ReadLoadMode(const PropertyMap& properties);

}  // namespace tolflash
