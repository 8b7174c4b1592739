// The simulated chip as tolflash's target: a SimulatedDevice behind a SimHost, its flash kept in a state file
// between runs.
#include <boost/filesystem.hpp>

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

class SimulatedTarget : public Target {
  public:
    SimulatedTarget(sim::ChipDescription chip, const SimulatedTargetRequest& request)
        : m_device(std::move(chip)),
          m_host(m_device, request.sTreeDirectory),
          m_sStateFile(request.sStateFile.empty() ? DefaultStateFile(m_device.Chip().sName)
                                                  : request.sStateFile) {
        if (request.bFresh || !boost::filesystem::exists(m_sStateFile)) {
            m_device.EraseAllFlash();
            return;
        }
        try {
            m_device.LoadState(m_sStateFile);
        } catch (const std::runtime_error& error) {
            throw InputError(m_sStateFile + ": cannot use the state file (" + error.what() +
                             "); --fresh starts with erased flash");
        }
    }

    IFlashHost& Host() override { return m_host; }
    void SetProperty(const std::string& name, const std::string& value) override {
        m_host.SetOption(name, value);
    }
    std::string Name() const override { return m_device.Chip().sName; }
    std::string CpuIsaName() const override {
        return m_device.Chip().core == sim::CoreType::kCortexM3 ? "XM3ISA" : "XR4ISA";
    }

    void KeepFlashContents() override {
        try {
            const boost::filesystem::path directory = boost::filesystem::path(m_sStateFile).parent_path();
            if (!directory.empty()) {
                boost::filesystem::create_directories(directory);
            }
            m_device.SaveState(m_sStateFile);
        } catch (const std::exception& error) {
            throw InputError(m_sStateFile + ": cannot save the state file (" + error.what() + ")");
        }
    }

  private:
    sim::SimulatedDevice m_device;
    sim::SimHost m_host;
    std::string m_sStateFile;
};

}  // namespace

std::unique_ptr<Target> OpenSimulatedTarget(const SimulatedTargetRequest& request) {
    return std::make_unique<SimulatedTarget>(LoadChip(request.sChip), request);
}

}  // namespace tolflash
