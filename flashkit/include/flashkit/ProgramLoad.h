// One program (or verify-only) load as the tools run it: the bytes of the touched sectors that the image does
// not cover read back first (--keep-unwritten), the sectors that already hold what the load would leave there
// left out (skip unchanged), then the rest loaded through the plug-in.
#pragma once

#include <cstdint>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/FlashDriver.h"
#include "flashkit/HostProperties.h"
#include "flashkit/KeptBytesJournal.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/ObservingHost.h"
#include "flashkit/UnchangedSectors.h"
#include "image/Image.h"

namespace flashkit {

struct LoadRequest {
    bool bVerifyOnly = false;
    bool bSkipUnchanged = false;
    bool bKeepUnwritten = false;
    uint32_t uiBlockSize = 0;
    uint32_t uiJoinGap = 0;  // blocks closer than this are joined where that changes nothing; 0: none
    KeptBytesJournal* pJournal =
        nullptr;  // keeps the kept bytes on disk until they are programmed; null: not
};

struct LoadOutcome {
    uint64_t ullWritten = 0;                 // bytes the load wrote (or compared), kept bytes included
    uint64_t ullKept = 0;                    // of those, bytes that were there before and are not the image's
    uint64_t ullUnchanged = 0;               // sectors and OTP areas left out
    bool bVerified = false;                  // what the load wrote was verified, or nothing needed writing
    std::vector<image::ImageBlock> vLoaded;  // what the load wrote, as its blocks
    std::vector<image::ImageBlock> vKept;    // the kept bytes, as runs
    std::vector<LoadUnit> vUnchanged;        // the units left out
};

// `blocks` are the image's pieces and `plan` what the load makes of them; `host` is the one the plug-in
// drives, `setProperties` gives the properties to the target's host.
LoadOutcome RunLoad(ObservingHost& host, const PropertySetter& setProperties, FlashDriver& driver,
                    const PropertyMap& properties, const DeviceDescription& device,
                    const std::vector<image::ImageBlock>& blocks, const LoadPlan& plan,
                    const LoadRequest& request);

}  // namespace flashkit
