/*
 * Runs one uncut load, then repeats it with the power cut at each host call that load made, and
 * checks the flash left behind every time. All loads share m_chip, which LoadWithPowerCut repaints
 * first, so Run saves its state before starting the next load. CheckSavedState works on a separate
 * device built from the saved text and leaves m_chip alone. The last programming call of the uncut
 * load decides whether the image must verify after a cut.
 */
#include "PowerLossSweep.h"

#include <sstream>

#include "FlashPicture.h"
#include "PluginDevice.h"
#include "SweepImage.h"
#include "SweepOptions.h"
#include "common/TextFormat.h"
#include "sim/SimHost.h"

namespace sweep {
namespace {

constexpr const char* kProgrammingAlgorithm = "progw.alg";

// The call that runs the programming algorithm for the last time.
size_t LastProgrammingRun(const std::vector<HostCall>& calls) {
    size_t last = 0;
    std::string loaded;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].sOperation == "LoadProgram") {
            loaded = calls[i].sArguments;
        } else if (calls[i].sOperation == "Run" && loaded == kProgrammingAlgorithm) {
            last = i;
        }
    }
    return last;
}

// "" when the flash holds only what a load can leave on its way: the older program where nothing was erased,
// and in the selected sectors erased bytes or the image's own.
std::string CheckOnTheWay(const FlashReader& read) {
    // Both pictures consist of one area with the same start and length, so a single index serves
    // both and the bytes read.
    const FlashArea old = OldProgram().front();
    const FlashArea loaded = ImageLoaded().front();
    const std::vector<uint8_t> held = read(old.uiAddress, old.vBytes.size());
    for (size_t i = 0; i < held.size(); ++i) {
        const uint32_t address = old.uiAddress + static_cast<uint32_t>(i);
        const bool selected = address >= kSector1 && address < kSector1 + 2 * kSectorLength;
        // Outside the selection the two pictures are equal, so only the older byte passes there.
        // 0xFF is accepted as erased only from 0x8000 to 0x17FFF.
        if (held[i] != old.vBytes[i] && held[i] != loaded.vBytes[i] && !(selected && held[i] == 0xFF)) {
            return FormatText("the flash holds 0x%02X at 0x%08X, which no load leaves there", held[i],
                              address);
        }
    }
    return "";
}

// A host on `chip` with the sweep options, erasing only the sectors the load needs.
void SetLoadOptions(sim::SimHost& host, const sim::ChipDescription& chip) {
    SetSweepOptions(host, chip, "");
    // Must follow SetSweepOptions, which sets this option to the selected sectors.
    host.SetOption("FlashEraseSelection", tolvaric::kNecessarySectorsOnly);
}

}  // namespace

// m_chip is built from m_description, which therefore has to be declared first in the class.
PowerLossSweep::PowerLossSweep() : m_description(sim::LoadShippedChip(kSweptChip)), m_chip(m_description) {}

std::vector<HostCall> PowerLossSweep::LoadWithPowerCut(std::optional<size_t> index, std::string& answer) {
    sim::SimHost host(m_chip);
    // The chip still holds what the previous load left, so each load starts by painting the older
    // program and erased correction bytes again.
    Paint(host.Device(), ToPaint(OldProgram()));
    SetLoadOptions(host, m_description);
    FaultyHost faulty(host);
    // The device sees only the faulty host. Being declared last, it is released before the two
    // hosts beneath it.
    PluginDevice device(faulty);
    answer = device.Connect();
    if (!answer.empty()) {
        answer = "FlashAvailable failed: " + answer;
        return {};
    }
    // The journal starts after Connect, so the calls returned, whose positions Run uses as cut
    // points, are those of the load alone.
    faulty.StartJournal();
    if (index) {
        faulty.CutPowerAt(*index);
    }
    answer = device.Load(SmallImage());
    // The host goes with the power: the writes it still holds never reach the chip.
    return faulty.Calls();
}

std::vector<std::string> PowerLossSweep::CheckSavedState(const std::string& state, bool loadedWhole) {
    sim::SimulatedDevice fresh(m_description);
    try {
        std::istringstream in(state);
        fresh.LoadState(in);
    } catch (const std::runtime_error& error) {
        return {std::string("the saved state does not load: ") + error.what()};
    }
    std::vector<std::string> problems;
    // The flash is examined before any device works on it, while it still holds exactly what was
    // saved.
    if (const std::string strange = CheckOnTheWay(ChipReader(fresh)); !strange.empty()) {
        problems.push_back(strange);
    }
    sim::SimHost host(fresh);
    SetLoadOptions(host, m_description);
    PluginDevice device(host);
    if (const std::string answer = device.Connect(); !answer.empty()) {
        return {"FlashAvailable fails on the saved state: " + answer};
    }
    // Verifying comes before the new load, which would overwrite the evidence. The same device
    // serves all the loads here; only this option changes between them.
    host.SetOption("FlashProgramVerifyOnly", "1");
    const std::string verified = device.Load(SmallImage());
    if (loadedWhole && !verified.empty()) {
        problems.push_back("the image does not verify: " + verified);
    } else if (!loadedWhole && verified.empty()) {
        problems.push_back("the image verifies although the load did not program all of it");
    }
    host.SetOption("FlashProgramVerifyOnly", "0");
    if (const std::string answer = device.Load(SmallImage()); !answer.empty()) {
        problems.push_back("a new load fails: " + answer);
        return problems;
    }
    host.SetOption("FlashProgramVerifyOnly", "1");
    if (const std::string answer = device.Load(SmallImage()); !answer.empty()) {
        problems.push_back("the new load does not verify: " + answer);
    }
    // Reads the flash directly, so the result does not rest on the plug-in's own verification.
    if (const std::string difference = Compare(ImageLoaded(), ChipReader(host.Device()));
        !difference.empty()) {
        problems.push_back("after the new load " + difference);
    }
    return problems;
}

SweepOutcome PowerLossSweep::Run() {
    SweepOutcome outcome;
    std::string answer;
    const std::vector<HostCall> clean = LoadWithPowerCut(std::nullopt, answer);
    std::stringstream state;
    m_chip.SaveState(state);
    std::vector<std::string> problems = CheckSavedState(state.str(), true);
    if (!answer.empty()) {
        problems.insert(problems.begin(), "the load fails: " + answer);
    }
    for (const std::string& problem : problems) {
        outcome.vProblems.push_back("without a power cut: " + problem);
    }
    outcome.uiCalls = clean.size();
    m_uiLastProgramRun = LastProgrammingRun(clean);
    // Any problem in the uncut run stops the sweep, since its calls and last programming run are
    // the yardstick for every case.
    for (size_t index = 0; index < clean.size() && problems.empty(); ++index) {
        ++outcome.uiCases;
        std::vector<std::string> found;
        if (LoadWithPowerCut(index, answer); answer.empty()) {
            found.push_back("the load reports success");
        }
        // The stream is reused, so the previous state's text has to be emptied first.
        state.str("");
        m_chip.SaveState(state);
        // The call at the cut no longer reaches the target. If the last programming run is call
        // 40, a cut at 40 leaves the image incomplete, while a cut at 41 leaves it whole and it
        // must verify.
        for (const std::string& problem : CheckSavedState(state.str(), index > m_uiLastProgramRun)) {
            found.push_back(problem);
        }
        for (const std::string& problem : found) {
            outcome.vProblems.push_back(FormatText("power cut at call %zu %s: %s", index,
                                                   clean[index].Text().c_str(), problem.c_str()));
        }
    }
    return outcome;
}

}  // namespace sweep
