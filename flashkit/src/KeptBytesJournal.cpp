#include "flashkit/KeptBytesJournal.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "flashkit/ImageErrors.h"
#include "flashkit/KeptBytes.h"
#include "flashkit/KeptBytesRecord.h"
#include "flashkit/QuantityText.h"
#include "hostkit/ReplacingFile.h"
#include "image/FileBytes.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::InputError;

namespace {

// The kept bytes that are not erased, as the summary counts them: the erased bytes between them are no data.
uint64_t KeptByteCount(const std::vector<image::ImageBlock>& kept) {
    uint64_t count = 0;
    for (const image::ImageBlock& run : kept) {
        count += static_cast<uint64_t>(std::count_if(run.vBytes.begin(), run.vBytes.end(),
                                                     [](uint8_t byte) { return byte != kErasedValue; }));
    }
    return count;
}

std::string GiveUpNote(const std::string& path) {
    return "; remove " + path + " to give the kept bytes up";
}

}  // namespace

KeptBytesJournal::KeptBytesJournal(std::string path, std::string target, std::string image,
                                   ProgressEvents& events)
    : m_sPath(std::move(path)), m_sTarget(std::move(target)), m_sImage(std::move(image)), m_events(events) {}

std::vector<image::ImageBlock> KeptBytesJournal::KeptBytes(IFlashHost& host, const LoadPlan& plan,
                                                           const DeviceDescription& device) {
    const uint64_t digest = LoadDigest(plan.WrittenRuns());
    std::vector<image::ImageBlock> kept;
    if (Restore(digest, kept)) {
        m_events.Line("restoring " + CountText(KeptByteCount(kept), "kept byte") + " from " + m_sPath +
                      ", which a load of " + m_sImage + " that did not finish left");
        return kept;
    }
    kept = ReadUnwrittenBytes(host, plan, device);
    if (!kept.empty()) {
        Record(digest, kept);
    }
    return kept;
}

bool KeptBytesJournal::Restore(uint64_t digest, std::vector<image::ImageBlock>& kept) {
    std::error_code error;
    if (!std::filesystem::exists(m_sPath, error)) {
        return false;
    }
    KeptBytesRecord record;
    try {
        const image::FileBytes file = ReadingImage([&] { return image::FileBytes(m_sPath); });
        record = DecodeKeptBytes(file.View());
    } catch (const KeptBytesRecordError& damaged) {
        throw InputError(m_sPath + ": cannot restore the kept bytes of an unfinished load: " +
                         damaged.what() + GiveUpNote(m_sPath));
    }
    if (record.sTarget != m_sTarget) {
        throw InputError(m_sPath + ": holds the kept bytes of an unfinished load on " + record.sTarget +
                         ", not on " + m_sTarget + GiveUpNote(m_sPath));
    }
    if (record.ullLoadDigest != digest) {
        throw InputError(m_sPath + ": holds the kept bytes of an unfinished load of " + record.sImage +
                         "; run that load again with --keep-unwritten to restore them" + GiveUpNote(m_sPath));
    }
    kept = std::move(record.vRuns);
    return true;
}

void KeptBytesJournal::Record(uint64_t digest, const std::vector<image::ImageBlock>& kept) {
    const std::vector<uint8_t> bytes = EncodeKeptBytes({m_sTarget, m_sImage, digest, kept});
    try {
        const std::filesystem::path directory = std::filesystem::path(m_sPath).parent_path();
        if (!directory.empty()) {
            std::filesystem::create_directories(directory);
        }
        hostkit::ReplacingFile file(m_sPath, bytes.size());
        file.Stream().write(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<std::streamsize>(bytes.size()));
        file.Commit(hostkit::ReplacingFile::Durability::kOnDisk);
    } catch (const std::exception& error) {
        throw InputError(m_sPath + ": cannot keep the unwritten bytes on disk before the erase (" +
                         error.what() + "), so nothing was erased");
    }
}

void KeptBytesJournal::Forget() {
    std::error_code error;
    std::filesystem::remove(m_sPath, error);
    if (error) {
        m_events.Warning(m_sPath + ": the kept bytes in it are no longer needed, but it cannot be removed (" +
                         error.message() + "); remove it by hand");
    }
}

void KeptBytesJournal::WarnIfWaiting() const {
    std::error_code error;
    if (std::filesystem::exists(m_sPath, error)) {
        m_events.Warning(m_sPath +
                         " holds the kept bytes of a load with --keep-unwritten that did not finish; "
                         "run that load again with --keep-unwritten to restore them");
    }
}

}  // namespace flashkit
