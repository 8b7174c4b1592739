#include "flashkit/AlgorithmFileCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/Platform.h"
#include "tolvaric/AlgorithmFiles.h"
#include "tolvaric/PropertyNames.h"
#include "tolvaric/PropertyValues.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::InputError;

namespace {

struct WrittenKinds {
    bool bFlash = false;
    bool bOtp = false;
};

// A run is programmed by the algorithm its first address calls for; a run that ends in the other kind of
// area (it cannot, once cut by bank) would need both, so both ends are looked at.
WrittenKinds KindsOf(const LoadPlan& plan, const DeviceDescription& device) {
    WrittenKinds kinds;
    for (const image::ImageBlock& run : plan.WrittenRuns()) {
        for (const uint64_t address : {uint64_t{run.uiAddress}, run.End() - 1}) {
            (device.InOtpArea(static_cast<uint32_t>(address)) ? kinds.bOtp : kinds.bFlash) = true;
        }
    }
    return kinds;
}

// Why `path` cannot be read as a file; empty when it can.
std::string Unreadable(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return "it is a directory";
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    std::fclose(file);
    return "";
}

}  // namespace

std::vector<std::string> AlgorithmFilesOfLoad(const LoadPlan& plan, const PropertyMap& properties,
                                              const DeviceDescription& device, bool comparesFirst) {
    std::vector<std::string> files = {tolvaric::kPllAlgorithm};
    const WrittenKinds kinds = KindsOf(plan, device);
    if (properties.at(tolvaric::kFlashProgramVerifyOnly) != "1") {
        if (kinds.bFlash) {
            files.insert(files.end(), {tolvaric::kEraseAlgorithm, tolvaric::kProgramAlgorithm});
        }
        if (kinds.bOtp) {
            files.push_back(tolvaric::kOtpProgramAlgorithm);
        }
        if (properties.at(tolvaric::kFlashBlankCheckToggle) == "1") {
            files.push_back(tolvaric::kBlankCheckAlgorithm);
        }
    }
    const std::string& setting = properties.at(tolvaric::kFlashVerifySetting);
    // A signature comparison checks a short chunk byte by byte, so it needs both verification programs.
    if (comparesFirst || setting == tolvaric::kFastVerification) {
        files.insert(files.end(), {tolvaric::kVerifyAlgorithm, tolvaric::kFastVerifyAlgorithm});
    } else if (setting == tolvaric::kByteVerification) {
        files.push_back(tolvaric::kVerifyAlgorithm);
    }
    return files;
}

void CheckAlgorithmFiles(const std::string& treeDirectory, const DeviceDescription& device,
                         const std::vector<std::string>& files) {
    const std::string directory =
        treeDirectory + DirectoryPiece("libraries") + DirectoryPiece(device.sLibrary);
    for (const std::string& file : files) {
        const std::string path = directory + file;
        const std::string reason = Unreadable(path);
        if (!reason.empty()) {
            throw InputError(path + ": cannot read the flash algorithm (" + reason +
                             "); the load needs it, so nothing was erased or programmed");
        }
    }
}

}  // namespace flashkit
