// The simulated chip as tolflash's target: a SimulatedDevice behind a SimHost, its flash kept in a state file
// between runs, the state file locked for the whole run.
#include <boost/filesystem.hpp>

#include "StateLock.h"
#include "Target.h"
#include "ToolError.h"
#include "ToolLocations.h"
#include "sim/ChipDescription.h"
#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"

namespace tolflash {
namespace {

bool IsChipFilePath(const std::string& chip) {
    return chip.find('/') != std::string::npos || chip.find('\\') != std::string::npos ||
           boost::filesystem::path(chip).extension() == ".toml";
}

std::string ShippedChipNames() {
    std::vector<std::string> names;
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator it(DefaultLocations().sChipsDirectory, error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".toml") {
            names.push_back(it->path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

sim::ChipDescription LoadChip(const std::string& requested) {
    const std::string chip = requested.empty() ? sim::DefaultChipName() : requested;
    const std::string path =
        IsChipFilePath(chip) ? chip : DefaultLocations().sChipsDirectory + chip + ".toml";
    if (!boost::filesystem::exists(path)) {
        throw InputError(IsChipFilePath(chip)
                             ? path + ": no such chip file"
                             : "unknown chip '" + chip + "'; the shipped chips are " + ShippedChipNames());
    }
    try {
        return sim::LoadChipDescription(path);
    } catch (const std::runtime_error& error) {
        throw InputError(error.what());
    }
}

std::string StateFileOf(const SimulatedTargetRequest& request, const sim::ChipDescription& chip) {
    return request.sStateFile.empty() ? DefaultStateFile(chip.sName) : request.sStateFile;
}

class SimulatedTarget : public Target {
  public:
    SimulatedTarget(sim::ChipDescription chip, const SimulatedTargetRequest& request,
                    const std::function<void(const std::string&)>& onWait)
        : m_sStateFile(StateFileOf(request, chip)),
          m_lock(m_sStateFile, request.bWaitForState, [&] { onWait(m_sStateFile); }),
          m_pDevice(MakeDevice(std::move(chip))),
          m_host(*m_pDevice, request.sInstallDirectory) {
        if (request.bFresh || !boost::filesystem::exists(m_sStateFile)) {
            m_pDevice->EraseAllFlash();
            return;
        }
        try {
            m_pDevice->LoadState(m_sStateFile);
        } catch (const std::runtime_error& error) {
            throw InputError(m_sStateFile + ": cannot use the state file (" + error.what() +
                             "); --fresh starts with erased flash");
        }
    }

    IFlashHost& Host() override { return m_host; }
    void SetProperty(const std::string& name, const std::string& value) override {
        m_host.SetOption(name, value);
    }
    std::string Name() const override { return m_pDevice->Chip().sName; }
    std::string CpuIsaName() const override {
        return m_pDevice->Chip().core == sim::CoreType::kCortexM3 ? "XM3ISA" : "XR4ISA";
    }
    bool BigEndian() const override { return m_pDevice->BigEndian(); }

    void KeepFlashContents() override {
        try {
            m_pDevice->SaveState(m_sStateFile);
        } catch (const std::exception& error) {
            throw InputError(m_sStateFile + ": cannot save the state file (" + error.what() + ")");
        }
    }

  private:
    // A chip file that passed its checks but that the simulator cannot build is unusable input too.
    static std::unique_ptr<sim::SimulatedDevice> MakeDevice(sim::ChipDescription chip) {
        const std::string name = chip.sName;
        try {
            return std::make_unique<sim::SimulatedDevice>(std::move(chip));
        } catch (const std::runtime_error& error) {
            throw InputError("chip " + name + ": cannot be simulated (" + error.what() + ")");
        }
    }

    std::string m_sStateFile;
    StateLock m_lock;
    std::unique_ptr<sim::SimulatedDevice> m_pDevice;
    sim::SimHost m_host;
};

}  // namespace

std::unique_ptr<Target> OpenSimulatedTarget(const SimulatedTargetRequest& request,
                                            const std::function<void(const std::string&)>& onWait) {
    return std::make_unique<SimulatedTarget>(LoadChip(request.sChip), request, onWait);
}

}  // namespace tolflash
