#include "CommandResults.h"

#include "Console.h"
#include "InfoReport.h"
#include "common/TextFormat.h"

namespace tolflash {
namespace {

// The fields of a dry run or of the operation done, whichever the command got to.
toml::table OperationFields(const std::optional<DryRunReport>& dryRun,
                            const std::optional<RunFigures>& done) {
    toml::table fields;
    if (dryRun) {
        fields = dryRun->fields;
    }
    if (done) {
        AddRunFiguresJson(*done, fields);
    }
    return fields;
}

}  // namespace

void AddRunFiguresJson(const RunFigures& figures, toml::table& fields) {
    fields.insert("seconds", figures.dSeconds);
    fields.insert("hostCalls", static_cast<int64_t>(figures.ullHostCalls));
    fields.insert("erasedSectors", static_cast<int64_t>(figures.ullErasedSectors));
}

std::string ResetText(const ResetDone& reset) {
    if (reset.mode == Target::ResetMode::kHalt) {
        return "target reset and halted";
    }
    return reset.bCoreRunsOnItsOwn ? "target reset and running"
                                   : "target reset; its core stays halted (a simulated core runs only "
                                     "for a debugger)";
}

toml::table JsonFields(const EraseResult& result) {
    return OperationFields(result.dryRun, result.done);
}

std::string SummaryText(const EraseResult& result) {
    if (result.dryRun) {
        return result.dryRun->sSummary;
    }
    return FormatText("erased %s in %.2f s", CountText(result.done->ullErasedSectors, "sector").c_str(),
                      result.done->dSeconds);
}

toml::table JsonFields(const BlankCheckResult& result) {
    toml::table fields = OperationFields(result.dryRun, result.done);
    if (result.done) {
        fields.insert("checkedRanges", static_cast<int64_t>(result.done->ullCheckedRanges));
    }
    return fields;
}

std::string SummaryText(const BlankCheckResult& result) {
    if (result.dryRun) {
        return result.dryRun->sSummary;
    }
    const auto checked = static_cast<unsigned long long>(result.done->ullCheckedRanges);
    return FormatText("blank check passed in %.2f s (%llu range%s checked)", result.done->dSeconds, checked,
                      checked == 1 ? "" : "s");
}

toml::table JsonFields(const ProfileResult& result) {
    toml::table fields = OperationFields(std::nullopt, result.done);
    if (result.done) {
        fields.insert("sectorRuns", static_cast<int64_t>(result.done->ullProfileRuns));
    }
    return fields;
}

std::string SummaryText(const ProfileResult& result) {
    const RunFigures& done = *result.done;
    std::string summary = result.bCompare ? FormatText("profile comparison passed in %.2f s", done.dSeconds)
                                          : FormatText("profiled in %.2f s (%llu sector runs)", done.dSeconds,
                                                       static_cast<unsigned long long>(done.ullProfileRuns));
    if (!result.sReport.empty()) {
        summary += ", report in " + result.sReport;
    }
    return summary;
}

toml::table JsonFields(const ReadResult& result) {
    toml::table fields;
    if (result.done) {
        fields.insert("bytes", static_cast<int64_t>(result.done->ullLength));
    }
    return fields;
}

std::string SummaryText(const ReadResult& result) {
    const ReadDone& done = *result.done;
    return FormatText("read %llu bytes from 0x%08X into %s", static_cast<unsigned long long>(done.ullLength),
                      done.uiAddress, done.sInto.c_str());
}

toml::table JsonFields(const ResetResult&) {
    return {};
}

std::string SummaryText(const ResetResult& result) {
    return ResetText(*result.done);
}

toml::table JsonFields(const InfoResult& result) {
    toml::table fields;
    if (result.shown) {
        AddDeviceInfoJson(*result.shown, result.sTargetName, fields);
    }
    return fields;
}

std::string SummaryText(const InfoResult&) {
    return "";
}

toml::table JsonFields(const ListResult& result) {
    toml::table fields;
    AddSupportJson(result.listing, fields);
    return fields;
}

std::string SummaryText(const ListResult&) {
    return "";
}

}  // namespace tolflash
