// What a program or verify load found out, filled as the load goes: the board's data put into the image, the
// plan (what the image holds and what the load would write), a dry run's report or what the load did.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>

#include "BoardData.h"
#include "CommandResults.h"
#include "Measurement.h"
#include "flashkit/ProgramLoad.h"

namespace tolflash {

using flashkit::LoadOutcome;

struct LoadPlanned {
    std::string sImage;  // the image's source, as messages name it
    uint64_t ullWrittenBytes = 0;
    uint64_t ullImageBytes = 0;
    uint64_t ullBytesOutsideRanges = 0;
    uint64_t ullOtpBytesSkipped = 0;
};

struct LoadDone {
    RunFigures figures;
    LoadOutcome outcome;
    std::optional<ResetDone> reset;  // after a program load
};

struct LoadResult {
    bool bVerifyOnly = false;
    bool bKeepUnwritten = false;
    BoardData board;
    std::optional<LoadPlanned> planned;
    std::optional<DryRunReport> dryRun;
    std::optional<LoadDone> done;
};

toml::table JsonFields(const LoadResult& result);
// After a success: the dry run's summary, or "verified 240 bytes in ...", or the program load's.
std::string SummaryText(const LoadResult& result);

}  // namespace tolflash
