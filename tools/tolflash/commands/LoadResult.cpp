/*
 * Renders one LoadResult twice, as JSON fields and as a line of text, both drawing on the same
 * stored figures. JsonFields takes whatever parts the load got to fill in, so it also suits a load
 * that stopped early. SummaryText is for a finished load and relies on the parts being there.
 */
#include "LoadResult.h"

#include "common/TextFormat.h"
#include "flashkit/LoadSummary.h"

namespace tolflash {

using flashkit::KilobytesPerSecond;
using flashkit::LoadOutcome;
using flashkit::ProgramSummary;

namespace {

// What the plan left out of the image, for the summary.
std::string PlanNotes(const LoadPlanned& planned) {
    // Each note starts with its own comma, so the text can be appended to a summary as it stands,
    // and is empty when nothing was left out.
    std::string notes;
    if (planned.ullBytesOutsideRanges != 0) {
        notes += FormatText(", %llu image bytes outside the ranges left out",
                            static_cast<unsigned long long>(planned.ullBytesOutsideRanges));
    }
    if (planned.ullOtpBytesSkipped != 0) {
        notes += FormatText(", %llu bytes of OTP data skipped (--otp programs them)",
                            static_cast<unsigned long long>(planned.ullOtpBytesSkipped));
    }
    return notes;
}

// The image's bytes the load wrote or compared: the kept bytes are not the image's.
uint64_t LoadedImageBytes(const LoadOutcome& outcome) {
    // With 240 bytes written, 40 of them kept, the image's share is 200. The subtraction is
    // unsigned, so the kept bytes must be part of the written ones.
    return outcome.ullWritten - outcome.ullKept;
}

void AddDoneJson(const LoadDone& done, toml::table& fields) {
    AddRunFiguresJson(done.figures, fields);
    // Replaces the planned "bytes" that JsonFields put in earlier; a plain insert would leave the
    // planned number standing.
    fields.insert_or_assign("bytes", static_cast<int64_t>(LoadedImageBytes(done.outcome)));
    fields.insert("keptBytes", static_cast<int64_t>(done.outcome.ullKept));
    fields.insert("unchangedSectors", static_cast<int64_t>(done.outcome.ullUnchanged));
    fields.insert("verified", done.outcome.bVerified);
    // The rate is over everything written, kept bytes included, and so may not match "bytes"
    // divided by the time.
    fields.insert("rateKBps", KilobytesPerSecond(done.outcome.ullWritten, done.figures.dSeconds));
}

}  // namespace

toml::table JsonFields(const LoadResult& result) {
    toml::table fields;
    AddBoardDataJson(result.board, fields);
    if (result.planned) {
        fields.insert("image", result.planned->sImage);
        fields.insert("bytes", static_cast<int64_t>(result.planned->ullWrittenBytes));
        fields.insert("imageBytes", static_cast<int64_t>(result.planned->ullImageBytes));
        fields.insert("bytesOutsideRanges", static_cast<int64_t>(result.planned->ullBytesOutsideRanges));
        fields.insert("otpBytesSkipped", static_cast<int64_t>(result.planned->ullOtpBytesSkipped));
    }
    if (result.dryRun) {
        // insert does not overwrite, so a plan field already present wins over a dry run field
        // with the same key.
        for (auto&& [key, value] : result.dryRun->fields) {
            fields.insert(key, value);
        }
    }
    if (result.done) {
        AddDoneJson(*result.done, fields);
    }
    return fields;
}

std::string SummaryText(const LoadResult& result) {
    if (result.dryRun) {
        return result.dryRun->sSummary;
    }
    // Without a dry run, both `done` and `planned` must be set: they are dereferenced untested.
    const LoadDone& done = *result.done;
    const double seconds = done.figures.dSeconds;
    const std::string notes = PlanNotes(*result.planned);
    if (result.bVerifyOnly) {
        return FormatText("verified %llu bytes in %.2f s (%.1f KB/s)",
                          static_cast<unsigned long long>(LoadedImageBytes(done.outcome)), seconds,
                          KilobytesPerSecond(done.outcome.ullWritten, seconds)) +
               notes;
    }
    // The notes bring their own separator, whereas the reset and board texts need one added, and
    // only when there is something to add.
    const std::string board = BoardDataNote(result.board);
    return ProgramSummary(done.outcome, done.figures.ullErasedSectors, seconds, result.bKeepUnwritten) +
           (done.reset ? ", " + ResetText(*done.reset) : "") + notes + (board.empty() ? "" : ", " + board);
}

}  // namespace tolflash
