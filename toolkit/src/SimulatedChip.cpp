/*
 * Opens a simulated chip for one run: the name or path becomes a chip description, the description
 * a device, and the state file fills the device's flash. The lock is taken before the state file
 * is looked at and is held as long as the object lives, so no other run that takes the lock can
 * change the file between loading and saving. Nothing is saved on destruction; the caller must
 * call KeepFlashContents. Runtime errors from loading, building and restoring become input errors.
 */
#include "toolkit/SimulatedChip.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <vector>

#include "sim/ChipDescription.h"
#include "toolkit/StateDirectory.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolLocations.h"

namespace toolkit {
namespace {

// A separator of either kind or the ending .toml makes it a path: "chips/a" and "a.toml" are
// files, while "a" is looked up among the shipped chips.
bool IsChipFilePath(const std::string& chip) {
    return chip.find('/') != std::string::npos || chip.find('\\') != std::string::npos ||
           boost::filesystem::path(chip).extension() == ".toml";
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

}  // namespace

std::vector<std::string> ShippedChipNames() {
    std::vector<std::string> names;
    boost::system::error_code error;
    // The error code overloads keep a missing or unreadable directory from throwing; the list then
    // holds what was found so far, possibly nothing.
    for (boost::filesystem::directory_iterator it(DefaultLocations().sChipsDirectory, error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".toml") {
            names.push_back(it->path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CpuIsaNameOf(sim::CoreType core) {
    // Every core type other than kCortexM3 gets the second name, so a new core type needs its own
    // case here.
    return core == sim::CoreType::kCortexM3 ? "XM3ISA" : "XR4ISA";
}

sim::ChipDescription LoadChip(const std::string& requested) {
    const std::string chip = requested.empty() ? sim::DefaultChipName() : requested;
    // A path is used as given, relative to the working directory; a name gets the chips directory
    // in front and .toml behind.
    const std::string path =
        IsChipFilePath(chip) ? chip : DefaultLocations().sChipsDirectory + chip + ".toml";
    if (!boost::filesystem::exists(path)) {
        throw InputError(IsChipFilePath(chip) ? path + ": no such chip file"
                                              : "unknown chip '" + chip + "'; the shipped chips are " +
                                                    JoinedNames(ShippedChipNames()));
    }
    if (boost::filesystem::is_directory(path)) {
        throw InputError(path + ": is a directory, not a chip file (.toml)");
    }
    try {
        return sim::LoadChipDescription(path);
    } catch (const std::runtime_error& error) {
        throw InputError(error.what());
    }
}

// A chip file that passed its checks but that the simulator cannot build is unusable input too.
std::unique_ptr<sim::SimulatedDevice> MakeDevice(sim::ChipDescription chip) {
    // Copied first, because the description is moved into the device and the error message still
    // needs the name.
    const std::string name = chip.sName;
    try {
        return std::make_unique<sim::SimulatedDevice>(std::move(chip));
    } catch (const std::runtime_error& error) {
        throw InputError("chip " + name + ": cannot be simulated (" + error.what() + ")");
    }
}

namespace {

std::string StateFileOf(const SimulatedChipRequest& request, const sim::ChipDescription& chip) {
    return request.sStateFile.empty() ? DefaultStateFile(chip.sName) : request.sStateFile;
}

}  // namespace

SimulatedChip::SimulatedChip(const SimulatedChipRequest& request, const WaitNotice& onWait) {
    sim::ChipDescription chip = LoadChip(request.sChip);
    m_sStateFile = StateFileOf(request, chip);
    // The lock's path derives from the state file, which may derive from the chip's name, so the
    // chip has to be loaded first.
    m_pLock =
        std::make_unique<StateLock>(m_sStateFile, request.sHolder, request.bWaitForState,
                                    [&](const std::string& otherRun) { onWait(m_sStateFile, otherRun); });
    m_pDevice = MakeDevice(std::move(chip));
    // Erasing changes only the device in memory. With a fresh start, an existing state file keeps
    // its old contents until KeepFlashContents replaces them.
    if (request.bFresh || !boost::filesystem::exists(m_sStateFile)) {
        m_pDevice->EraseAllFlash();
        return;
    }
    try {
        m_pDevice->LoadState(m_sStateFile);
    } catch (const std::runtime_error& error) {
        // A state file that cannot be loaded ends the run rather than being silently replaced by
        // erased flash, which a later save would make permanent.
        throw InputError(m_sStateFile + ": cannot use the state file (" + error.what() +
                         "); --fresh starts with erased flash");
    }
}

void SimulatedChip::KeepFlashContents() {
    try {
        m_pDevice->SaveState(m_sStateFile);
    } catch (const std::exception& error) {
        throw InputError(m_sStateFile + ": cannot save the state file (" + error.what() + ")");
    }
}

}  // namespace toolkit
