/*
 * Refuses loads by throwing, and returns silently when a load may go on. The checks only read
 * their arguments, and the order inside each one decides which message a user sees when several
 * things are wrong.
 */
#include "LoadChecks.h"

#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::LoadPlan;
using toolkit::InputError;
using toolkit::UsageError;

void CheckByteOrder(const image::Image& image, const Target& target, bool force) {
    const std::optional<bool> bigEndian = image.DeclaredBigEndian();
    // An image that declares no byte order passes, since there is nothing to compare. A big-endian
    // ELF file for a little-endian chip gets past this line only with `force`.
    if (!bigEndian || *bigEndian == target.BigEndian() || force) {
        return;
    }
    const auto order = [](bool big) { return big ? "big-endian" : "little-endian"; };
    throw InputError(image.Source() + ": the ELF file holds " + order(*bigEndian) + " data, but the chip " +
                     target.Name() + " stores data " + order(target.BigEndian()) +
                     "; --force loads it all the same");
}

void CheckLoadDoesSomething(const LoadPlan& plan, const LoadMode& mode) {
    if (mode.bVerifyOnly && !mode.bVerifies) {
        throw UsageError(
            "the verify setting is none, so a verify-only load would compare nothing; choose fast "
            "or full");
    }
    if (plan.WrittenBytes() != 0) {
        return;
    }
    // Reached only when nothing would be written. Ranges are blamed first, so an image with both
    // bytes outside the ranges and skipped OTP data gets the range message; what remains is taken
    // to be OTP data alone.
    if (plan.BytesOutsideRanges() != 0) {
        throw UsageError("the ranges (" + mode.sRanges +
                         ") leave out every byte of the image, so nothing would be written");
    }
    throw UsageError(
        "the image holds only OTP data, which is skipped unless --otp is given (OTP cannot be "
        "erased, so programming it is for good)");
}

void CheckKeepUnwritten(const LoadSettings& settings, const LoadMode& mode) {
    if (!settings.bKeepUnwritten) {
        return;
    }
    if (mode.bVerifyOnly) {
        throw UsageError("--keep-unwritten is for loads that program; a verify-only load erases nothing");
    }
    if (mode.bRangeMode) {
        throw UsageError(
            "--keep-unwritten does not work in range mode: the ranges would leave out the bytes it keeps");
    }
    // Last, because the advice to change the erase selection helps only a load that programs and
    // is not in range mode.
    if (!mode.bNecessarySectorsOnly) {
        throw UsageError(
            "--keep-unwritten needs the erase of the sectors the load touches (--erase-selection necessary)");
    }
}

}  // namespace tolflash
