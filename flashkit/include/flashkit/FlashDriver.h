// The host's side of the plug-in's operations, as a debugger drives them: the availability query, a program
// load as WriteData per block in address order with NotifyEvent at its end (a verify is the same load with
// FlashProgramVerifyOnly on), and the named operations through PerformOperation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/FailedErase.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/ObservingHost.h"
#include "flashkit/ProgressEvents.h"
#include "image/Image.h"
#include "tolvaric/IFlashDevice2.h"
#include "tolvaric/IFlashHost.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::ToolError;

// The event that ends a program load; every code but 4 also ends the load's erase state.
constexpr uint32_t kLoadFinishedEvent = 1;

class FlashDriver {
  public:
    // `host` is the one the plug-in drives; the driver reads target memory through it after a failure.
    FlashDriver(IFlashDevice2& device, ObservingHost& host, ProgressEvents& events)
        : m_device(device), m_host(host), m_events(events) {}

    // FlashAvailable; throws a target error with the plug-in's text, or an input error naming `targetName`
    // when the configuration describes no such device.
    void Connect(const std::string& targetName);

    // Checks that every byte the load writes lies in flash (an input error naming the image and the first
    // address outside otherwise), so that nothing is written of an image that does not fit. The plug-in is
    // asked once per span of the device's layout over which its answer cannot change, not per address.
    void CheckInFlash(const LoadPlan& plan, const DeviceDescription& device, const std::string& source);

    // Writes the blocks and ends the load. `verifyOnly` names the phase and the failure (the plug-in learns
    // it from its property). A failed write still ends the load, then throws: a verification failure (naming
    // the first byte that differs) for the plug-in's verification and blank-check texts, a target error for
    // any other.
    void Load(const std::vector<image::ImageBlock>& blocks, const LoadPlan& plan, bool verifyOnly);

    // For each group of blocks, whether the flash holds it, by one verify-only load of all groups (the caller
    // sets the properties of one): false when a block of the group fails its verification; other failures
    // end the load and throw like Load. One progress phase covers every group.
    std::vector<bool> HoldsEach(const std::vector<std::vector<image::ImageBlock>>& groups);

    // PerformOperation; throws like Load.
    void Perform(const std::string& operation);

    // The erase that made the last Load fail, when an erase did.
    const std::optional<FailedErase>& FailedEraseOfLastLoad() const { return m_failedErase; }

  private:
    struct WriteFailure {
        ToolError error;
        const image::ImageBlock* pBlock;  // the block whose write failed; null when ending the load failed
    };
    static uint64_t TotalBytes(const std::vector<image::ImageBlock>& blocks);
    // Writes the blocks up to the first failure, advancing the phase by the bytes written; that failure,
    // named "<verb> N bytes at ADDRESS: <the plug-in's text>", or nothing.
    std::optional<WriteFailure> WriteEach(const std::vector<image::ImageBlock>& blocks,
                                          const std::string& verb, uint64_t& done);
    // Ends the load: NotifyEvent's failure, or nothing.
    std::optional<WriteFailure> EndLoad();
    // WriteEach, then the end of the load, also after a failure; the first failure, or nothing.
    std::optional<WriteFailure> WriteAndEnd(const std::vector<image::ImageBlock>& blocks,
                                            const std::string& verb, uint64_t& done);
    void NoteFailedErase(const std::vector<image::ImageBlock>& blocks, const image::ImageBlock& failed,
                         uint64_t eraseRuns);
    bool IsFlashAddress(uint32_t address);
    std::string DifferenceText(const image::ImageBlock& block, const LoadPlan& plan);

    IFlashDevice2& m_device;
    ObservingHost& m_host;
    ProgressEvents& m_events;
    std::optional<FailedErase> m_failedErase;
};

// The exit code for a text the plug-in returned: verification, blank-check and profile comparison failures
// are verification failures, everything else a target error.
ExitCode ClassifyPluginError(const std::string& text);

}  // namespace flashkit
