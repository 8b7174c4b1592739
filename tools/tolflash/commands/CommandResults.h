// What each command found out, as types: the command fills its result as it goes, and once it ends (or
// fails) the result is written as the JSON result's fields and, after a success, as the closing summary,
// each by one function. A part of a result that stays empty is what the command did not get to.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Measurement.h"
#include "SupportList.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/Target.h"

namespace tolflash {

using flashkit::DeviceDescription;
using flashkit::Target;

// A dry run as the command shows it: the summary and the JSON fields (dryRun, banks) of its DryRunResult.
struct DryRunReport {
    std::string sSummary;
    toml::table fields;
};

// A reset that was done, and whether the core then runs (a simulated core runs only for a host).
struct ResetDone {
    Target::ResetMode mode = Target::ResetMode::kHalt;
    bool bCoreRunsOnItsOwn = true;
};

struct EraseResult {
    std::optional<DryRunReport> dryRun;
    std::optional<RunFigures> done;
};

struct BlankCheckResult {
    std::optional<DryRunReport> dryRun;
    std::optional<RunFigures> done;
};

struct ProfileResult {
    bool bCompare = false;
    std::string sReport;  // the report file; empty: none
    std::optional<RunFigures> done;
};

struct ReadDone {
    uint32_t uiAddress = 0;
    uint64_t ullLength = 0;
    std::string sInto;  // the file's name, or "standard output"
};

struct ReadResult {
    std::optional<ReadDone> done;
};

struct ResetResult {
    std::optional<ResetDone> done;
};

// The device the info command showed.
struct InfoResult {
    std::optional<DeviceDescription> shown;
    std::string sTargetName;
};

// What the list command listed.
struct ListResult {
    SupportListing listing;
};

// The fields seconds, hostCalls and erasedSectors.
void AddRunFiguresJson(const RunFigures& figures, toml::table& fields);
// "target reset and halted", ...
std::string ResetText(const ResetDone& reset);

toml::table JsonFields(const EraseResult& result);
std::string SummaryText(const EraseResult& result);
toml::table JsonFields(const BlankCheckResult& result);
std::string SummaryText(const BlankCheckResult& result);
toml::table JsonFields(const ProfileResult& result);
std::string SummaryText(const ProfileResult& result);
toml::table JsonFields(const ReadResult& result);
std::string SummaryText(const ReadResult& result);
toml::table JsonFields(const ResetResult& result);
std::string SummaryText(const ResetResult& result);
toml::table JsonFields(const InfoResult& result);
std::string SummaryText(const InfoResult& result);
toml::table JsonFields(const ListResult& result);
std::string SummaryText(const ListResult& result);

}  // namespace tolflash
