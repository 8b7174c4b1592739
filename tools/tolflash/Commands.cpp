/*
 * Runs one parsed tolflash command: RunCommand looks its name up in a table and calls a handler,
 * which fills the CommandResult with fields and a summary or throws. Handlers that use the plug-in
 * open a Session, take the device description, build the properties from it and then connect the
 * driver, in that order, since each step needs the one before. Read and ResetTarget use the
 * session's host or target directly, and List opens no session at all. Driver operations and
 * resets run inside OnTarget, which shows the target's output on failure too. Figures in the
 * result come from a Measurement made just before the work and from the statistics the session's
 * host gathers.
 */
#include "Commands.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "BoardData.h"
#include "DryRunReport.h"
#include "GdbProxyCommand.h"
#include "HostPropertyBuilder.h"
#include "InfoReport.h"
#include "ProfilePlot.h"
#include "RunFates.h"
#include "Session.h"
#include "StartSignal.h"
#include "SupportList.h"
#include "SvgPicture.h"
#include "common/TextFormat.h"
#include "config/DecimalNumber.h"
#include "flashkit/AlgorithmFileCheck.h"
#include "flashkit/CloseBlocks.h"
#include "flashkit/DryRun.h"
#include "flashkit/FailedErase.h"
#include "flashkit/FlashOptions.h"
#include "flashkit/ImageErrors.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/LoadShape.h"
#include "flashkit/LoadSummary.h"
#include "flashkit/NumberText.h"
#include "flashkit/ProgramLoad.h"
#include "flashkit/RangeList.h"
#include "flashkit/TargetReading.h"
#include "flashkit/XmlPlatform.h"
#include "hostkit/ReplacingFile.h"
#include "image/ImageLoader.h"
#include "tolvaric/AlgorithmFiles.h"
#include "toolkit/Interruption.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::AlgorithmFilesOfLoad;
using flashkit::BankWork;
using flashkit::CheckAlgorithmFiles;
using flashkit::CountText;
using flashkit::DeviceDescription;
using flashkit::ErasesTouchedSectors;
using flashkit::FlashDriver;
using flashkit::HostStatistics;
using flashkit::JoinGap;
using flashkit::KeptBytesJournal;
using flashkit::KilobytesPerSecond;
using flashkit::kMostJoinGap;
using flashkit::kNecessarySectorsOnly;
using flashkit::kNoVerification;
using flashkit::kReadPiece;
using flashkit::LoadOutcome;
using flashkit::LoadPlan;
using flashkit::LoadRequest;
using flashkit::LoadShape;
using flashkit::ObservingHost;
using flashkit::ParseNumber;
using flashkit::PlanBlankCheck;
using flashkit::PlanErase;
using flashkit::PlanLoad;
using flashkit::ProgramSummary;
using flashkit::PropertyMap;
using flashkit::RangesHold;
using flashkit::ReadingImage;
using flashkit::ReadRangeList;
using flashkit::ReadTargetBytes;
using flashkit::RunLoad;
using flashkit::SectorId;
using flashkit::SectorPropertyName;
using flashkit::WithFailedSector;
using flashkit::XmlPlatform;
using toolkit::ExitCode;
using toolkit::InputError;
using toolkit::InterruptionRequested;
using toolkit::kInterruptedText;
using toolkit::ToolError;
using toolkit::UsageError;

namespace {

// Time and host calls of an operation, from the moment it is made on (the availability query and the image
// checks before it are not counted).
class Measurement {
  public:
    // The host has been counting since before this object was made, so its count at this moment is
    // stored and later subtracted. The clock starts here too, through the initializer of m_start.
    explicit Measurement(const ObservingHost& host)
        : m_host(host), m_ullCallsBefore(host.Statistics().ullCalls) {}
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    // With 40 calls counted at construction and 100 now, this gives 60. The object stays live: a
    // later question gives a later answer, for the time as well.
    uint64_t HostCalls() const { return m_host.Statistics().ullCalls - m_ullCallsBefore; }

  private:
    // A reference, so the session that owns the host has to outlive the measurement. The handlers
    // declare the session first, which makes it go last.
    const ObservingHost& m_host;
    uint64_t m_ullCallsBefore;
    // A steady clock, so that setting the system time during a long load cannot bend the duration.
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// What one command works with once the session is open: the device's description and the properties it
// hands the plug-in.
struct Preparation {
    DeviceDescription description;
    // Built from the description above, so the two belong to the same session and should be
    // replaced together, not one by one.
    PropertyMap properties;
};

// Comes before Connect in every handler that uses both, because the properties depend on the
// device the session describes.
Preparation Describe(Session& session, const std::string& command, const SettingLayers& layers) {
    Preparation preparation;
    preparation.description = session.Describe();
    preparation.properties = BuildHostProperties(command, layers, preparation.description);
    return preparation;
}

// The properties are handed over before the connection is made, so the driver connects with the
// settings of this command already in place.
FlashDriver& Connect(Session& session, const Preparation& preparation) {
    session.SetProperties(preparation.properties);
    return session.Connect();
}

// Tells OnTarget whether the work may have altered flash: kKept for loads and erases, kNone for
// blank checks, profile runs and the reset command.
enum class FlashChange { kNone, kKept };

// Runs `work` on the target; afterwards, whether it succeeded or not, shows what the target's side said and,
// when the work may change flash, keeps the flash contents, since a board keeps what was written before a
// failure or an interruption too.
void OnTarget(Session& session, FlashChange change, const std::function<void()>& work) {
    // Runs once on each way out of the work: after success, after a ToolError and after any other
    // exception.
    const auto after = [&] {
        session.ShowTargetOutput();
        if (change == FlashChange::kKept) {
            session.GetTarget().KeepFlashContents();
        }
    };
    try {
        work();
    } catch (const ToolError& error) {
        after();
        // Asked for after the target's output is shown, so the reader sees that output before the
        // final error with its hint.
        const std::string hint = session.GetTarget().FailureHint();
        if (hint.empty()) {
            // A bare rethrow passes the caught exception on with its own type.
            throw;
        }
        // The new error keeps the code of the old one and extends its text, for example "erase
        // failed" to "erase failed; " and the hint. The code has to survive, since Profile decides
        // by it whether to draw a plot.
        throw ToolError(error.Code(), error.what() + ("; " + hint));
    } catch (...) {
        // Exceptions of other types pass unchanged and get no hint, but the output is shown and
        // the flash kept all the same.
        after();
        throw;
    }
    after();
}

// Time and host calls count from the start of the measurement, while the erased sectors are the
// host's total of erase algorithm runs.
void AddStatistics(const Measurement& measurement, const HostStatistics& statistics, CommandResult& result) {
    result.fields.insert("seconds", measurement.Seconds());
    result.fields.insert("hostCalls", static_cast<int64_t>(measurement.HostCalls()));
    result.fields.insert("erasedSectors", static_cast<int64_t>(statistics.RunsOf(tolvaric::kEraseAlgorithm)));
}

// Needs no session, so ProgramOrVerify calls it first and an unreadable or malformed image is
// refused before a target is involved.
image::Image LoadRequestedImage(const Invocation& invocation, const SettingValues& settings,
                                Console& console) {
    image::ImageRequest request;
    request.sPath = invocation.sImage;
    request.bAllowIncomplete = settings.IsOn("allow-incomplete");
    if (settings.Has("format")) {
        // An unknown name gives an empty format, which is turned into a usage error here. Without
        // the setting the request keeps its default.
        request.format = image::ParseImageFormatName(settings.ValueOr("format", ""));
        if (!request.format) {
            throw UsageError(settings.Label("format") + ": expected elf, hex, srec or bin, not '" +
                             settings.ValueOr("format", "") + "'");
        }
    }
    if (settings.Has("base")) {
        request.base =
            static_cast<uint32_t>(ParseNumber(settings.ValueOr("base", ""), settings.Label("base")));
    }
    image::Image image = ReadingImage([&] { return image::LoadImage(request); });
    // Reached only when the load succeeded. Warnings do not stop the command.
    for (const std::string& warning : image.Warnings()) {
        console.Warning(warning);
    }
    return image;
}

// --block-size; nullopt: the target's own choice.
std::optional<uint32_t> RequestedBlockSize(const SettingValues& settings) {
    if (!settings.Has("block-size")) {
        return std::nullopt;
    }
    const auto size =
        static_cast<uint32_t>(ParseNumber(settings.ValueOr("block-size", ""), settings.Label("block-size")));
    // The image is cut into pieces of this size, so zero would give no usable length. The join
    // gap, in contrast, may be zero.
    if (size == 0) {
        throw UsageError(settings.Label("block-size") + ": must be at least 1");
    }
    return size;
}

// --join-gap; nullopt: the target's own choice.
std::optional<uint32_t> RequestedJoinGap(const SettingValues& settings) {
    if (!settings.Has("join-gap")) {
        return std::nullopt;
    }
    // The last argument is the upper limit, so a gap above kMostJoinGap is refused as the number
    // is read.
    return static_cast<uint32_t>(
        ParseNumber(settings.ValueOr("join-gap", ""), settings.Label("join-gap"), kMostJoinGap));
}

// An ELF file says which byte order its data has; a chip of the other order would get every word reversed.
void CheckByteOrder(const image::Image& image, const Target& target, bool force) {
    const std::optional<bool> bigEndian = image.DeclaredBigEndian();
    // An image that declares no byte order passes, as does one that agrees with the chip. A
    // big-endian file for a little-endian chip is refused unless forced.
    if (!bigEndian || *bigEndian == target.BigEndian() || force) {
        return;
    }
    const auto order = [](bool big) { return big ? "big-endian" : "little-endian"; };
    throw InputError(image.Source() + ": the ELF file holds " + order(*bigEndian) + " data, but the chip " +
                     target.Name() + " stores data " + order(target.BigEndian()) +
                     "; --force loads it all the same");
}

// A load that would write nothing, or verify without comparing, is refused before it starts.
void CheckLoadDoesSomething(const LoadPlan& plan, const PropertyMap& properties, bool verifyOnly) {
    // Looked up with at(), which throws when the name is missing, so the host properties have to
    // contain it. The same holds for the other properties read this way.
    if (verifyOnly && properties.at("FlashVerifySetting") == kNoVerification) {
        throw UsageError(
            "the verify setting is none, so a verify-only load would compare nothing; choose fast "
            "or full");
    }
    // One byte to write is enough to go on. The lines below only pick the message for a plan that
    // writes none.
    if (plan.WrittenBytes() != 0) {
        return;
    }
    // Tested before the OTP case, so an image that loses bytes both to the ranges and to the OTP
    // rule is reported with the ranges.
    if (plan.BytesOutsideRanges() != 0) {
        throw UsageError("the ranges (" + properties.at("FlashRangeAddr") +
                         ") leave out every byte of the image, so nothing would be written");
    }
    throw UsageError(
        "the image holds only OTP data, which is skipped unless --otp is given (OTP cannot be "
        "erased, so programming it is for good)");
}

// Each note brings its own leading comma, so the text can be put straight behind a summary. With
// 16 bytes outside the ranges and no OTP data it is ", 16 image bytes outside the ranges left
// out"; with nothing left out it is empty.
std::string LoadNotes(const LoadPlan& plan) {
    std::string notes;
    if (plan.BytesOutsideRanges() != 0) {
        notes += FormatText(", %llu image bytes outside the ranges left out",
                            static_cast<unsigned long long>(plan.BytesOutsideRanges()));
    }
    if (plan.OtpBytesSkipped() != 0) {
        notes += FormatText(", %llu bytes of OTP data skipped (--otp programs them)",
                            static_cast<unsigned long long>(plan.OtpBytesSkipped()));
    }
    return notes;
}

// These are figures of the plan, entered before the run so that a dry run reports them too. After
// a real load ProgramOrVerify replaces "bytes" with what was written.
void AddLoadFigures(const LoadPlan& plan, CommandResult& result) {
    result.fields.insert("bytes", static_cast<int64_t>(plan.WrittenBytes()));
    result.fields.insert("imageBytes", static_cast<int64_t>(plan.ImageBytes()));
    result.fields.insert("bytesOutsideRanges", static_cast<int64_t>(plan.BytesOutsideRanges()));
    result.fields.insert("otpBytesSkipped", static_cast<int64_t>(plan.OtpBytesSkipped()));
}

// Whether the load compares the sectors it touches first and leaves out those that hold what it would
// leave there: a program load that erases just what it touches, outside range mode.
bool SkipsUnchanged(const SettingValues& settings, const PropertyMap& properties) {
    // Skipping is on by default: only a setting that is present and off disables it. Even when
    // asked for, it gives way if the erase is not the one of the touched sectors.
    return (!settings.Has("skip-unchanged") || settings.IsOn("skip-unchanged")) &&
           ErasesTouchedSectors(properties);
}

// --keep-unwritten programs back what a load's erase takes away: that needs the erase to take exactly the
// touched sectors, and a load that writes every byte it is given.
void CheckKeepUnwritten(const SettingValues& settings, const PropertyMap& properties) {
    if (!settings.IsOn("keep-unwritten")) {
        return;
    }
    // The checks look at the finished properties rather than at the settings, so they also catch a
    // mode that came from a source other than the command line.
    if (properties.at("FlashProgramVerifyOnly") == "1") {
        throw UsageError("--keep-unwritten is for loads that program; a verify-only load erases nothing");
    }
    if (properties.at("FlashRangeToggle") == "1") {
        throw UsageError(
            "--keep-unwritten does not work in range mode: the ranges would leave out the bytes it keeps");
    }
    if (properties.at("FlashEraseSelection") != kNecessarySectorsOnly) {
        throw UsageError(
            "--keep-unwritten needs the erase of the sectors the load touches (--erase-selection necessary)");
    }
}

// The reset after a program load (or of the reset command): --reset, else `fallback`; nullopt for none.
std::optional<Target::ResetMode> ResetModeOf(const SettingValues& settings, const std::string& fallback) {
    // The caller chooses the default: "none" for a program load, "halt" for one with --gdb and for
    // the reset command.
    const std::string mode = settings.ValueOr("reset", fallback);
    if (mode == "none") {
        return std::nullopt;
    }
    // With "none" already handled, anything but the two remaining words is an error, which lets
    // the last line test for "run" alone.
    if (mode != "run" && mode != "halt") {
        throw UsageError(settings.Label("reset") + ": expected run, halt or none, not '" + mode + "'");
    }
    return mode == "run" ? Target::ResetMode::kRun : Target::ResetMode::kHalt;
}

// What the core does after the reset: a simulated chip's core runs only for a host, so it stays halted.
std::string ResetText(Target::ResetMode mode, const Target& target) {
    if (mode == Target::ResetMode::kHalt) {
        return "target reset and halted";
    }
    // Asks the target rather than assuming, so that a summary never says a simulated core is
    // running when nothing drives it.
    return target.CoreRunsOnItsOwn() ? "target reset and running"
                                     : "target reset; its core stays halted (a simulated core runs only "
                                       "for a debugger)";
}

// Starts with a comma like the load notes, and is empty when no reset was asked for.
std::string ResetNote(const std::optional<Target::ResetMode>& mode, const Target& target) {
    return mode ? ", " + ResetText(*mode, target) : "";
}

// --layout-svg FILE: the flash map with what the run did to each sector.
void WriteLayout(const SettingValues& settings, Session& session, const DeviceDescription& device,
                 const SectorFates& fates, const std::string& command) {
    // The handlers call this after the work, so a run that throws leaves no new picture. Info
    // passes no fates and gets the plain map.
    if (settings.Has("layout-svg")) {
        WriteSvgFile(settings.ValueOr("layout-svg", ""),
                     LayoutSvg(device, fates, "tolflash " + command + ": " + session.GetTarget().Name()));
    }
}

// The file of kept bytes on the target: a load that keeps bytes keeps them there, one that does not is told
// of a file that waits, and --fresh sets it aside with the flash it was kept from.
void UseKeptBytesFile(const SettingValues& settings, KeptBytesJournal& journal, LoadRequest& request) {
    // Done before the request gets the journal, so that --fresh together with --keep-unwritten
    // starts without the older file.
    if (settings.IsOn("fresh")) {
        journal.Forget();
    }
    if (request.bKeepUnwritten) {
        // The request holds a bare pointer, so the journal has to live until RunLoad has returned.
        // A verify-only load gets neither the journal nor the warning.
        request.pJournal = &journal;
    } else if (!request.bVerifyOnly) {
        journal.WarnIfWaiting();
    }
}

// Serves both program and verify. What can be checked without a target comes first, then what
// needs the device, then the checks on the connected driver, and only after the dry-run exit
// anything that may change flash.
void ProgramOrVerify(const Invocation& invocation, const SettingLayers& layers, Console& console,
                     CommandResult& result) {
    const SettingValues settings = layers.Merged();
    image::Image image = LoadRequestedImage(invocation, settings, console);
    // Comes before the image is cut into blocks, so whatever this call puts into the image is
    // planned and written with the rest.
    const std::string boardData =
        AddBoardData(image, settings, invocation.sCommand == "program", result.fields);
    // Both numbers are parsed before the session opens, so a mistyped one costs no connection.
    const std::optional<uint32_t> requestedBlockSize = RequestedBlockSize(settings);
    const std::optional<uint32_t> requestedJoinGap = RequestedJoinGap(settings);
    // For verify the setting is not even read. A program load with --gdb halts the core by
    // default, and without it leaves the core alone.
    const std::optional<Target::ResetMode> reset =
        invocation.sCommand == "program" ? ResetModeOf(settings, settings.Has("gdb") ? "halt" : "none")
                                         : std::nullopt;
    Session session(settings, console);
    const LoadShape shape = session.GetTarget().PreferredLoadShape();
    // The command line wins over the target's preference: if the target prefers 1024 and
    // --block-size says 4096, the blocks are cut at 4096.
    const uint32_t blockSize = requestedBlockSize.value_or(shape.uiBlockSize);
    const uint32_t joinGap = requestedJoinGap.value_or(shape.uiJoinGap);
    CheckByteOrder(image, session.GetTarget(), settings.IsOn("force"));
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    // Taken from the properties, not from the command's name, so a program command whose settings
    // ask for verification alone also writes nothing and resets nothing.
    const bool verifyOnly = preparation.properties.at("FlashProgramVerifyOnly") == "1";
    // The same blocks go into the plan and later into RunLoad, so what was checked and what is
    // loaded stay in step.
    const std::vector<image::ImageBlock> blocks = image.Pieces(blockSize);
    const LoadPlan plan(blocks, preparation.properties, preparation.description);
    CheckLoadDoesSomething(plan, preparation.properties, verifyOnly);
    CheckKeepUnwritten(settings, preparation.properties);
    // A dry run of a load connects as well, unlike one of an erase or a blank check, because the
    // check on the next line needs the driver.
    FlashDriver& driver = Connect(session, preparation);
    driver.CheckInFlash(plan, preparation.description, image.Source());
    result.fields.insert("image", image.Source());
    AddLoadFigures(plan, result);
    // Leaves before the journal is made and before anything is written, erased or reset. The
    // fields entered so far stay in the result.
    if (settings.IsOn("dry-run")) {
        result.sSummary =
            ReportDryRun(PlanLoad(plan, preparation.properties, preparation.description, blockSize,
                                  JoinGap(joinGap, preparation.properties, settings.IsOn("keep-unwritten"))),
                         console, result.fields);
        return;
    }
    if (!verifyOnly) {
        // Asked only for loads that write, and before the kept-bytes file is touched or the start
        // awaited.
        session.GetTarget().CheckFlashChanges();
    }
    LoadRequest request;
    request.bVerifyOnly = verifyOnly;
    request.bSkipUnchanged = SkipsUnchanged(settings, preparation.properties);
    request.bKeepUnwritten = settings.IsOn("keep-unwritten");
    request.uiBlockSize = blockSize;
    request.uiJoinGap = joinGap;
    // Made for every real load, also one that keeps nothing, because --fresh and the warning about
    // a waiting file apply there too.
    KeptBytesJournal journal(session.GetTarget().KeptBytesFile(), session.GetTarget().Name(), image.Source(),
                             console);
    UseKeptBytesFile(settings, journal, request);
    // Checks just the files this load will use. Comparing unchanged sectors can change that set,
    // so bSkipUnchanged has to be settled first.
    CheckAlgorithmFiles(
        session.TreeDirectory(), preparation.description,
        AlgorithmFilesOfLoad(plan, preparation.properties, preparation.description, request.bSkipUnchanged));
    // The wait sits after the checks, so a load that has been told to start is not refused for a
    // bad setting, and before the measurement, so waiting is not counted as load time.
    AwaitStart(settings);
    const Measurement measurement(session.Host());
    LoadOutcome outcome;
    try {
        OnTarget(session, FlashChange::kKept, [&] {
            // RunLoad gets a way to set other properties during the load. The prepared ones are
            // constant here and still describe the whole load for the steps after it.
            outcome = RunLoad(
                session.Host(), [&](const PropertyMap& given) { session.SetProperties(given); }, driver,
                preparation.properties, preparation.description, blocks, plan, request);
            // Reached only when the load did not throw, so a half-written chip is not started. As
            // part of the work, a failing reset also gets the target's output and hint.
            if (reset && !verifyOnly) {
                session.GetTarget().Reset(*reset);
            }
        });
    } catch (const ToolError& error) {
        // The erase of the sectors a load touches is the one that names no sector when it fails.
        if (!ErasesTouchedSectors(preparation.properties)) {
            throw;
        }
        // Looks up which sector's erase failed in the driver's record of the last load and adds it
        // to the error, which until then does not say where.
        throw WithFailedSector(error, driver.FailedEraseOfLastLoad(), preparation.description);
    }
    WriteLayout(settings, session, preparation.description,
                FatesOfLoad(outcome, preparation.properties, preparation.description, blockSize, verifyOnly),
                invocation.sCommand);
    // Read once, so that the rate and the summary rest on the same duration.
    const double seconds = measurement.Seconds();
    const HostStatistics& statistics = session.Host().Statistics();
    AddStatistics(measurement, statistics, result);
    // Kept bytes are written back too but are not the image's, so they are taken off. With 5120
    // written and 1024 of them kept, "bytes" becomes 4096. This replaces the planned figure
    // entered earlier.
    result.fields.insert_or_assign("bytes", static_cast<int64_t>(outcome.ullWritten - outcome.ullKept));
    result.fields.insert("keptBytes", static_cast<int64_t>(outcome.ullKept));
    result.fields.insert("unchangedSectors", static_cast<int64_t>(outcome.ullUnchanged));
    result.fields.insert("verified", outcome.bVerified);
    const auto bytes = static_cast<unsigned long long>(outcome.ullWritten - outcome.ullKept);
    // Counts kept bytes as well, since writing them took time too: in the example above the rate
    // is that of 5120 bytes.
    const double rate = KilobytesPerSecond(outcome.ullWritten, seconds);
    result.fields.insert("rateKBps", rate);
    if (verifyOnly) {
        result.sSummary =
            FormatText("verified %llu bytes in %.2f s (%.1f KB/s)", bytes, seconds, rate) + LoadNotes(plan);
        return;
    }
    result.sSummary = ProgramSummary(outcome, statistics.RunsOf(tolvaric::kEraseAlgorithm), seconds,
                                     request.bKeepUnwritten) +
                      ResetNote(verifyOnly ? std::nullopt : reset, session.GetTarget()) + LoadNotes(plan) +
                      (boardData.empty() ? "" : ", " + boardData);
}

// A sector without a property of its own counts as not selected, as does any value other than "1".
bool Selected(const PropertyMap& properties, const SectorId& sector) {
    const auto it = properties.find(SectorPropertyName(sector));
    return it != properties.end() && it->second == "1";
}

// An erase or a profile run that selects no sector would do nothing and say it succeeded.
void CheckSectorsSelected(const std::string& command, const Preparation& preparation) {
    const PropertyMap& properties = preparation.properties;
    // Only an erase goes by ranges here. Profile and compare always look at the selected sectors,
    // even if range mode is on.
    if (command == "erase" && properties.at("FlashRangeToggle") == "1") {
        const std::vector<AddressRange> ranges =
            ReadRangeList(properties.at("FlashRangeAddr"), "FlashRangeAddr");
        for (const FlashSector& sector : preparation.description.vSectors) {
            // Sectors numbered "-1" and those not of type "Flash" do not count. For a sector from
            // 0x1000 to 0x1FFF, the range 0x1F00 to 0x2100 selects it by its last address, while
            // 0x1400 to 0x14FF lies inside, holds neither end and selects nothing.
            if (sector.sNumber != "-1" && sector.sType == "Flash" &&
                (RangesHold(ranges, sector.uiStartAddress) ||
                 RangesHold(ranges, LastAddressOf(sector.uiStartAddress, sector.uiLength)))) {
                return;
            }
        }
        throw UsageError(
            "erase: the ranges " + properties.at("FlashRangeAddr") +
            " select no sector: a range selects each sector whose first or last address it holds "
            "(and the whole sector is erased)");
    }
    // Outside range mode a single selected erasable sector is enough.
    for (const SectorId& sector : preparation.description.ErasableSectors()) {
        if (Selected(properties, sector)) {
            return;
        }
    }
    throw UsageError(command + ": no sector is selected");
}

// Adds up the banks: one with 3 erased sectors and one with 5 give 8. Erase uses it as the number
// of steps its progress runs over.
uint64_t ErasedSectorCount(const std::vector<BankWork>& banks) {
    uint64_t count = 0;
    for (const BankWork& work : banks) {
        count += work.vErasedSectors.size();
    }
    return count;
}

void Erase(const Invocation& invocation, const SettingLayers& layers, Console& console,
           CommandResult& result) {
    Session session(layers.Merged(), console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    // Placed before the dry-run exit, so that a dry run of an empty selection fails just as the
    // real erase would.
    CheckSectorsSelected(invocation.sCommand, preparation);
    // The erase plan follows from properties and description alone, so this leaves without
    // connecting.
    if (layers.Merged().IsOn("dry-run")) {
        result.sSummary =
            ReportDryRun(PlanErase(preparation.properties, preparation.description), console, result.fields);
        return;
    }
    // Asked before the connection is made, so a target that refuses flash changes does so early.
    session.GetTarget().CheckFlashChanges();
    FlashDriver& driver = Connect(session, preparation);
    AwaitStart(layers.Merged());
    const Measurement measurement(session.Host());
    // The plug-in counts its percent over every sector of the device; shown over the erased ones.
    console.ExpectSteps(ErasedSectorCount(PlanErase(preparation.properties, preparation.description)));
    // With kKept, the sectors erased before a failure or an interruption are kept as erased.
    OnTarget(session, FlashChange::kKept, [&] { driver.Perform("Erase"); });
    WriteLayout(layers.Merged(), session, preparation.description,
                FatesOfErase(preparation.properties, preparation.description), invocation.sCommand);
    AddStatistics(measurement, session.Host().Statistics(), result);
    // The count comes from the erase algorithm's actual runs, not from the plan made for the
    // progress display.
    result.sSummary =
        FormatText("erased %s in %.2f s",
                   CountText(session.Host().Statistics().RunsOf(tolvaric::kEraseAlgorithm), "sector").c_str(),
                   measurement.Seconds());
}

// Follows the erase handler without its flash-change check, its wait for a start and its layout
// picture, since it changes nothing in flash.
void BlankCheck(const Invocation& invocation, const SettingLayers& layers, Console& console,
                CommandResult& result) {
    Session session(layers.Merged(), console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    if (layers.Merged().IsOn("dry-run")) {
        result.sSummary = ReportDryRun(PlanBlankCheck(preparation.properties, preparation.description),
                                       console, result.fields);
        return;
    }
    FlashDriver& driver = Connect(session, preparation);
    const Measurement measurement(session.Host());
    // A failed check has to leave by an exception: the lines below report "passed" without looking
    // at any result.
    OnTarget(session, FlashChange::kNone, [&] { driver.Perform("BlankCheck"); });
    const HostStatistics& statistics = session.Host().Statistics();
    AddStatistics(measurement, statistics, result);
    // Each run of the blank-check algorithm is counted as one range, so 1 reads "1 range checked"
    // and 2 reads "2 ranges checked".
    const auto checked = static_cast<unsigned long long>(statistics.RunsOf(tolvaric::kBlankCheckAlgorithm));
    result.fields.insert("checkedRanges", static_cast<int64_t>(checked));
    result.sSummary = FormatText("blank check passed in %.2f s (%llu range%s checked)", measurement.Seconds(),
                                 checked, checked == 1 ? "" : "s");
}

// --plot FILE: the report the run wrote, as a picture; also after a comparison that failed.
void WritePlot(const SettingValues& settings, const std::string& report, const std::string& caption) {
    if (!settings.Has("plot")) {
        return;
    }
    // Opened in binary so that the reader gets the report's bytes without any change of line ends.
    std::ifstream file(report, std::ios::binary);
    if (!file) {
        throw InputError(report + ": cannot read the profiling report for the plot");
    }
    // Reads the whole file. The extra parentheses around the first iterator keep the compiler from
    // taking this line for a function declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WriteSvgFile(settings.ValueOr("plot", ""), ProfilePlotSvg(ReadProfileReport(text, report), caption));
}

// Serves both profile and compare; compare performs one more operation and words its summary
// differently.
void Profile(const Invocation& invocation, const SettingLayers& layers, Console& console,
             CommandResult& result) {
    const SettingValues settings = layers.Merged();
    Session session(settings, console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    CheckSectorsSelected(invocation.sCommand, preparation);
    // The picture is drawn from the report file, so without one there is nothing to draw. Refusing
    // here saves a whole run that would end in that error.
    if (settings.Has("plot") && preparation.properties.at("FlashProfileOutput").empty()) {
        throw UsageError("--plot draws the profiling report: give --profile-report FILE as well");
    }
    FlashDriver& driver = Connect(session, preparation);
    const Measurement measurement(session.Host());
    const bool compare = invocation.sCommand == "compare";
    const std::string caption = "tolflash " + invocation.sCommand + ": " + session.GetTarget().Name();
    try {
        OnTarget(session, FlashChange::kNone, [&] {
            driver.Perform("Profile");
            // The comparison is a second operation after the plain profile run, in the same
            // OnTarget call, so it is not started when the first one throws.
            if (compare) {
                driver.Perform("ProfileAndCompare");
            }
        });
    } catch (const ToolError& error) {
        // A failed comparison is the case where the picture is most useful, so it is still drawn
        // before the error goes on. Other errors skip it, as the report may then be missing or
        // incomplete.
        if (error.Code() == ExitCode::kVerificationFailed) {
            WritePlot(settings, preparation.properties.at("FlashProfileOutput"), caption);
        }
        throw;
    }
    WritePlot(settings, preparation.properties.at("FlashProfileOutput"), caption);
    const HostStatistics& statistics = session.Host().Statistics();
    AddStatistics(measurement, statistics, result);
    // The host's total of profile algorithm runs, which for compare covers both operations.
    const auto runs = static_cast<unsigned long long>(statistics.RunsOf(tolvaric::kProfileAlgorithm));
    result.fields.insert("sectorRuns", static_cast<int64_t>(runs));
    const std::string report = preparation.properties.at("FlashProfileOutput");
    result.sSummary = compare
                          ? FormatText("profile comparison passed in %.2f s", measurement.Seconds())
                          : FormatText("profiled in %.2f s (%llu sector runs)", measurement.Seconds(), runs);
    // An empty name means that no report file was asked for, so the summary does not mention one.
    if (!report.empty()) {
        result.sSummary += ", report in " + report;
    }
}

void Info(const Invocation& invocation, const SettingLayers& layers, Console& console,
          CommandResult& result) {
    Session session(layers.Merged(), console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    // The driver itself is not needed; the connection is made before anything is reported.
    Connect(session, preparation);
    ReportDeviceInfo(preparation.description, session.GetTarget().Name(), console, result.fields);
    WriteLayout(layers.Merged(), session, preparation.description, {}, invocation.sCommand);
}

// A file appears only once every byte was read, so a failed or interrupted read leaves no partial file; a
// FIFO, a device or standard output ("-") gets the bytes as they come, and on standard output nothing else.
void Read(const Invocation& invocation, const SettingLayers& layers, Console& console,
          CommandResult& result) {
    const auto address = static_cast<uint32_t>(ParseNumber(invocation.sAddress, "address"));
    // The limit keeps the last byte within the 32-bit address space: from 0xFFFFFF00 at most 256
    // bytes can be read. It is kept in 64 bits because from address 0 the whole 4 GiB are allowed,
    // one more than 32 bits hold.
    const uint64_t length = ParseNumber(invocation.sLength, "length", (uint64_t{1} << 32) - address);
    // A pointer, since the file has to be made inside the try block and used after it. Opening it
    // ahead of the session means a bad path is refused before the target is involved.
    std::unique_ptr<hostkit::ReplacingFile> file;
    try {
        file = invocation.sOutputFile == hostkit::kStandardOutputName
                   ? std::make_unique<hostkit::ReplacingFile>(hostkit::kStandardOutput)
                   : std::make_unique<hostkit::ReplacingFile>(invocation.sOutputFile);
    } catch (const std::runtime_error& error) {
        throw InputError(invocation.sOutputFile + ": cannot open the output file (" + error.what() + ")");
    }
    Session session(layers.Merged(), console);
    // Shown before the first byte is read; an empty text means the target has no caveat.
    if (const std::string caveat = session.GetTarget().ReadCaveat(); !caveat.empty()) {
        console.Warning(caveat);
    }
    std::vector<uint8_t> buffer(kReadPiece);
    // The offset has 64 bits, so it can reach a length of 4 GiB without wrapping. With length 0
    // the loop does not run and an empty file is committed.
    for (uint64_t offset = 0; offset < length; offset += kReadPiece) {
        // Looked at between pieces, so an interruption takes effect after one piece at the latest.
        // The exception leaves before Commit, and so no file is put in place.
        if (InterruptionRequested()) {
            throw ToolError(ExitCode::kInterrupted, kInterruptedText);
        }
        // The last piece may be shorter: if a piece were 4096 bytes, a length of 10000 would be
        // read as 4096, 4096 and 1808.
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, length - offset));
        // The limit on the length keeps address plus offset below 2^32, so the cast loses nothing.
        ReadTargetBytes(session.Host(), static_cast<uint32_t>(address + offset), buffer.data(), count);
        file->Stream().write(reinterpret_cast<const char*>(buffer.data()), count);
    }
    try {
        // Everything has been read by now. Errors from this step become input errors that name the
        // output file.
        file->Commit();
    } catch (const std::runtime_error& error) {
        throw InputError(invocation.sOutputFile + ": " + error.what());
    }
    result.fields.insert("bytes", static_cast<int64_t>(length));
    // Into standard output, the summary goes to standard error with everything else tolflash says.
    const std::string into = file->WritesStandardOutput() ? "standard output" : invocation.sOutputFile;
    result.sSummary = FormatText("read %llu bytes from 0x%08X into %s",
                                 static_cast<unsigned long long>(length), address, into.c_str());
}

// Works on the target directly, with no description, properties or driver, so it does not depend
// on the plug-in connecting.
void ResetTarget(const Invocation&, const SettingLayers& layers, Console& console, CommandResult& result) {
    const SettingValues settings = layers.Merged();
    const std::optional<Target::ResetMode> mode = ResetModeOf(settings, "halt");
    // None is a fair choice after a load, but here it would leave nothing to do, so it is refused
    // before the session opens.
    if (!mode) {
        throw UsageError("reset: --reset none would do nothing; choose halt or run");
    }
    Session session(settings, console);
    OnTarget(session, FlashChange::kNone, [&] { session.GetTarget().Reset(*mode); });
    result.sSummary = ResetText(*mode, session.GetTarget());
}

// Needs no target: the shipped chips are simulated one by one, in memory, and no state file is touched.
void List(const Invocation&, const SettingLayers& layers, Console& console, CommandResult& result) {
    // Named so that it lives until ReportSupport has returned; an unnamed temporary would be gone
    // at the end of its own statement.
    const XmlPlatform xmlPlatform;
    ReportSupport(ChosenTreeDirectory(layers.Merged()), console, result.fields);
}

}  // namespace

// The handler reports success by returning with the result filled in and failure by throwing,
// which passes through here untouched.
void RunCommand(const Invocation& invocation, const SettingLayers& layers, Console& console,
                CommandResult& result) {
    using Command = void (*)(const Invocation&, const SettingLayers&, Console&, CommandResult&);
    // Built once, on the first call. Names that share a handler are told apart inside it by
    // invocation.sCommand, so the table's spelling and the handlers' comparisons have to match.
    static const std::map<std::string, Command> commands = {{"info", Info},
                                                            {"program", ProgramOrVerify},
                                                            {"verify", ProgramOrVerify},
                                                            {"erase", Erase},
                                                            {"blank-check", BlankCheck},
                                                            {"profile", Profile},
                                                            {"compare", Profile},
                                                            {"read", Read},
                                                            {"reset", ResetTarget},
                                                            {"list", List},
                                                            {"gdb-proxy", RunGdbProxy}};
    // A name that is not in the table makes at() throw std::out_of_range, so a command added to
    // the parser needs an entry above as well.
    commands.at(invocation.sCommand)(invocation, layers, console, result);
}

}  // namespace tolflash
