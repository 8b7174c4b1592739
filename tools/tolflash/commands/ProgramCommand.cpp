/*
 * Takes a load or a verification through one straight sequence: the image is read and completed
 * with board data, settings and properties become a plan, the plan is checked, and then
 * LoadOnTarget does the work. ProgramOrVerify holds that sequence, and the blocks, plan, request
 * and journal live in its frame until the load has returned. The result is filled in as the steps
 * complete, so a run that throws leaves in it what was settled up to then. A dry run takes the
 * same path as far as the planned figures and leaves there.
 */
#include "ProgramCommand.h"

#include "DryRunReporting.h"
#include "LayoutPicture.h"
#include "LoadChecks.h"
#include "LoadSettings.h"
#include "Preparation.h"
#include "RunFates.h"
#include "Session.h"
#include "StartSignal.h"
#include "TargetWork.h"
#include "flashkit/AlgorithmFileCheck.h"
#include "flashkit/CloseBlocks.h"
#include "flashkit/DryRun.h"
#include "flashkit/FailedErase.h"
#include "flashkit/ImageErrors.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/LoadShape.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::ErasesTouchedSectors;
using flashkit::JoinGap;
using flashkit::KeptBytesJournal;
using flashkit::LoadPlan;
using flashkit::LoadRequest;
using flashkit::LoadShape;
using flashkit::ReadingImage;
using toolkit::ToolError;

namespace {

// Warnings are shown as soon as the image is read, before the session is opened, so they appear
// even when a later check refuses the load.
image::Image ReadImage(const image::ImageRequest& request, Console& console) {
    image::Image image = ReadingImage([&] { return image::LoadImage(request); });
    for (const std::string& warning : image.Warnings()) {
        console.Warning(warning);
    }
    return image;
}

LoadPlanned PlannedFigures(const LoadPlan& plan, const image::Image& image) {
    LoadPlanned planned;
    planned.sImage = image.Source();
    planned.ullWrittenBytes = plan.WrittenBytes();
    planned.ullImageBytes = plan.ImageBytes();
    planned.ullBytesOutsideRanges = plan.BytesOutsideRanges();
    planned.ullOtpBytesSkipped = plan.OtpBytesSkipped();
    return planned;
}

// The file of kept bytes on the target: a load that keeps bytes keeps them there, one that does not is told
// of a file that waits, and --fresh sets it aside with the flash it was kept from.
void UseKeptBytesFile(const LoadSettings& settings, KeptBytesJournal& journal, LoadRequest& request) {
    // Forgetting comes before the choice below, so a fresh load that keeps bytes gets the journal
    // after the old file was set aside.
    if (settings.bFresh) {
        journal.Forget();
    }
    if (request.bKeepUnwritten) {
        // The request only points at the journal, so the journal has to outlive the load;
        // ProgramOrVerify keeps both as locals.
        request.pJournal = &journal;
    } else if (!request.bVerifyOnly) {
        journal.WarnIfWaiting();
    }
}

// The journal is not set here; UseKeptBytesFile adds it to the finished request when bytes are to
// be kept.
LoadRequest RequestOf(const LoadSettings& settings, const LoadMode& mode, uint32_t blockSize,
                      uint32_t joinGap) {
    LoadRequest request;
    request.bVerifyOnly = mode.bVerifyOnly;
    // Skipping needs both the setting and a mode that erases the touched sectors: with the setting
    // on and another erase mode, the request says false.
    request.bSkipUnchanged = settings.bSkipUnchanged && mode.bErasesTouchedSectors;
    request.bKeepUnwritten = settings.bKeepUnwritten;
    request.uiBlockSize = blockSize;
    request.uiJoinGap = joinGap;
    return request;
}

// The load, then the reset asked for; a failed erase of the sectors the load touches is named.
LoadDone LoadOnTarget(Session& session, FlashDriver& driver, const Preparation& preparation,
                      const std::vector<image::ImageBlock>& blocks, const LoadPlan& plan,
                      const LoadRequest& request, const std::optional<Target::ResetMode>& reset) {
    LoadDone done;
    try {
        // The reset belongs to the same piece of target work as the load, so a reset that fails
        // also gets the target's failure hint, and the flash is kept after it too. It is reached
        // only when RunLoad returned without throwing.
        OnTarget(session, FlashChange::kKept, [&] {
            done.outcome = RunLoad(
                session.Host(), [&](const PropertyMap& given) { session.SetProperties(given); }, driver,
                preparation.properties, preparation.description, blocks, plan, request);
            if (reset) {
                session.GetTarget().Reset(*reset);
                done.reset = ResetDone{*reset, session.GetTarget().CoreRunsOnItsOwn()};
            }
        });
    } catch (const ToolError& error) {
        // The erase of the sectors a load touches is the one that names no sector when it fails.
        if (!ErasesTouchedSectors(preparation.properties)) {
            throw;
        }
        // OnTarget has finished its closing steps by now, so the error passed on here already
        // carries the target's hint, if there was one.
        throw WithFailedSector(error, driver.FailedEraseOfLastLoad(), preparation.description);
    }
    return done;
}

}  // namespace

// Serves both commands. Whether the run only verifies is read from the prepared properties, not
// from the command word, and the flash change check, the reset and the layout follow that mode.
void ProgramOrVerify(const Invocation& invocation, const SettingLayers& layers, Console& console,
                     LoadResult& result) {
    const SettingValues values = layers.Merged();
    image::Image image = ReadImage(ReadImageRequest(invocation.sImage, values), console);
    AddBoardData(image, values, invocation.sCommand == "program", result.board);
    const LoadSettings settings = ReadLoadSettings(invocation.sCommand, values);
    Session session(values, console);
    const LoadShape shape = session.GetTarget().PreferredLoadShape();
    // Block size and join gap fall back separately: giving just the block size keeps the target's
    // preferred join gap. The fallback needs the target, which is why the session is opened before
    // the image is cut into blocks.
    const uint32_t blockSize = settings.blockSize.value_or(shape.uiBlockSize);
    const uint32_t joinGap = settings.joinGap.value_or(shape.uiJoinGap);
    CheckByteOrder(image, session.GetTarget(), settings.bForce);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    const LoadMode mode = ReadLoadMode(preparation.properties);
    result.bVerifyOnly = mode.bVerifyOnly;
    result.bKeepUnwritten = settings.bKeepUnwritten;
    // Cut with the same block size that the dry run, the request and the layout get; the figures
    // would not fit together if these differed.
    const std::vector<image::ImageBlock> blocks = image.Pieces(blockSize);
    const LoadPlan plan(blocks, preparation.properties, preparation.description);
    CheckLoadDoesSomething(plan, mode);
    CheckKeepUnwritten(settings, mode);
    FlashDriver& driver = Connect(session, preparation);
    driver.CheckInFlash(plan, preparation.description, image.Source());
    // Stored after CheckInFlash, so an image refused there leaves no planned figures in the
    // result.
    result.planned = PlannedFigures(plan, image);
    if (settings.bDryRun) {
        result.dryRun =
            ReportedDryRun(PlanLoad(plan, preparation.properties, preparation.description, blockSize,
                                    JoinGap(joinGap, preparation.properties, settings.bKeepUnwritten)),
                           console);
        return;
    }
    if (!mode.bVerifyOnly) {
        session.GetTarget().CheckFlashChanges();
    }
    LoadRequest request = RequestOf(settings, mode, blockSize, joinGap);
    KeptBytesJournal journal(session.GetTarget().KeptBytesFile(), session.GetTarget().Name(), image.Source(),
                             console);
    UseKeptBytesFile(settings, journal, request);
    // Comes before the wait for the start, so a problem with the files ends the run without
    // waiting. The skip flag is taken from the request, because RequestOf may have turned the
    // setting off.
    CheckAlgorithmFiles(
        session.TreeDirectory(), preparation.description,
        AlgorithmFilesOfLoad(plan, preparation.properties, preparation.description, request.bSkipUnchanged));
    AwaitStart(values);
    // Constructed after AwaitStart has returned, so the time spent waiting there is not measured.
    const Measurement measurement(session.Host());
    // A verification passes no reset, whatever the settings say.
    LoadDone done = LoadOnTarget(session, driver, preparation, blocks, plan, request,
                                 mode.bVerifyOnly ? std::nullopt : settings.reset);
    WriteLayout(settings.layoutSvg, session, preparation.description,
                FatesOfLoad(done.outcome, preparation.properties, preparation.description, blockSize,
                            mode.bVerifyOnly),
                invocation.sCommand);
    done.figures = measurement.Figures();
    // Moved last, because the layout above still reads the outcome; if drawing the layout throws,
    // the result gets no done part.
    result.done = std::move(done);
}

}  // namespace tolflash
