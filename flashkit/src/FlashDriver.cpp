#include "flashkit/FlashDriver.h"

#include <map>

#include "common/TextFormat.h"
#include "flashkit/AlgorithmKind.h"
#include "flashkit/FlashAnswerSpans.h"
#include "flashkit/TargetReading.h"
#include "tolvaric/FlashFailureTexts.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::InputError;
using toolkit::ToolError;

namespace {

ToolError PluginFailure(const std::string& context, const char* error) {
    return ToolError(ClassifyPluginError(error), context + ": " + error);
}

// One call into the plug-in: the console shows the end of a progress indication inside it as done only when
// the call succeeds (a failing operation ends its indication on the way out, too).
class PluginCall {
  public:
    explicit PluginCall(ProgressEvents& events) : m_events(events) { m_events.BeginPluginCall(); }
    ~PluginCall() { m_events.EndPluginCall(m_bSucceeded); }
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

    const char* Result(const char* error) {
        m_bSucceeded = error == nullptr;
        return error;
    }

  private:
    ProgressEvents& m_events;
    bool m_bSucceeded = false;
};

}  // namespace

ExitCode ClassifyPluginError(const std::string& text) {
    for (const char* verification : {tolvaric::kVerificationFailedText, tolvaric::kBlankCheckFailedText,
                                     tolvaric::kProfileLimitExceededText}) {
        if (text.find(verification) != std::string::npos) {
            return ExitCode::kVerificationFailed;
        }
    }
    return ExitCode::kTargetError;
}

void FlashDriver::Connect(const std::string& targetName) {
    bool available = false;
    const char* operations = nullptr;
    if (const char* error = m_device.FlashAvailable(&available, &operations)) {
        throw ToolError(ExitCode::kTargetError, std::string("FlashAvailable failed: ") + error);
    }
    if (!available) {
        throw InputError("the configuration tree describes no device that matches the target " + targetName);
    }
}

bool FlashDriver::IsFlashAddress(uint32_t address) {
    bool result = false;
    if (const char* error = m_device.IsFlashAddress(address, &result)) {
        throw PluginFailure(FormatText("IsFlashAddress(0x%08X)", address), error);
    }
    return result;
}

void FlashDriver::CheckInFlash(const LoadPlan& plan, const DeviceDescription& device,
                               const std::string& source) {
    const FlashAnswerSpans spans(device);
    std::map<uint32_t, bool> answers;  // by the span's first address: the plug-in's answer for the session
    for (const image::ImageBlock& run : plan.WrittenRuns()) {
        for (uint64_t address = run.uiAddress; address < run.End();) {
            const auto at = static_cast<uint32_t>(address);
            auto answer = answers.find(spans.SpanStart(at));
            if (answer == answers.end()) {
                answer = answers.emplace(spans.SpanStart(at), IsFlashAddress(at)).first;
            }
            if (!answer->second) {
                throw InputError(FormatText("%s: data at 0x%08X lies outside flash", source.c_str(), at));
            }
            address = spans.SpanEnd(at);
        }
    }
}

std::string FlashDriver::DifferenceText(const image::ImageBlock& block, const LoadPlan& plan) {
    const std::optional<ByteDifference> difference = FirstDifference(m_host, block, plan);
    return difference ? FormatText(
                            "; the first byte that differs is at 0x%08X: the flash holds 0x%02X, the "
                            "image 0x%02X",
                            difference->uiAddress, difference->ucFlash, difference->ucImage)
                      : "";
}

uint64_t FlashDriver::TotalBytes(const std::vector<image::ImageBlock>& blocks) {
    uint64_t total = 0;
    for (const image::ImageBlock& block : blocks) {
        total += block.vBytes.size();
    }
    return total;
}

std::optional<FlashDriver::WriteFailure> FlashDriver::WriteEach(const std::vector<image::ImageBlock>& blocks,
                                                                const std::string& verb, uint64_t& done) {
    for (const image::ImageBlock& block : blocks) {
        const auto count = static_cast<uint32_t>(block.vBytes.size());
        const uint64_t erasesBefore = m_host.Statistics().RunsOf(AlgorithmKind::kErase);
        PluginCall call(m_events);
        if (const char* error =
                call.Result(m_device.WriteData(block.vBytes.data(), block.uiAddress, count, 0))) {
            NoteFailedErase(blocks, block, m_host.Statistics().RunsOf(AlgorithmKind::kErase) - erasesBefore);
            return WriteFailure{
                PluginFailure(FormatText("%s 0x%X bytes at 0x%08X", verb.c_str(), count, block.uiAddress),
                              error),
                &block};
        }
        done += count;
        m_events.AdvancePhase(done);
    }
    return std::nullopt;
}

// An erase failed when the erase program was the last one to run in the write.
void FlashDriver::NoteFailedErase(const std::vector<image::ImageBlock>& blocks,
                                  const image::ImageBlock& failed, uint64_t eraseRuns) {
    if (eraseRuns == 0 || m_host.LoadedKind() != AlgorithmKind::kErase) {
        return;
    }
    FailedErase erase;
    erase.block = {failed.uiAddress, failed.End()};
    for (const image::ImageBlock* block = blocks.data(); block != &failed; ++block) {
        erase.vBefore.push_back({block->uiAddress, block->End()});
    }
    erase.ullEraseRuns = eraseRuns;
    m_failedErase = erase;
}

std::optional<FlashDriver::WriteFailure> FlashDriver::EndLoad() {
    PluginCall call(m_events);
    if (const char* error = call.Result(m_device.NotifyEvent(kLoadFinishedEvent))) {
        return WriteFailure{PluginFailure("NotifyEvent", error), nullptr};
    }
    return std::nullopt;
}

std::optional<FlashDriver::WriteFailure> FlashDriver::WriteAndEnd(
    const std::vector<image::ImageBlock>& blocks, const std::string& verb, uint64_t& done) {
    std::optional<WriteFailure> failure = WriteEach(blocks, verb, done);
    if (failure) {
        m_device.NotifyEvent(kLoadFinishedEvent);
        return failure;
    }
    return EndLoad();
}

void FlashDriver::Load(const std::vector<image::ImageBlock>& blocks, const LoadPlan& plan, bool verifyOnly) {
    m_failedErase.reset();
    m_events.BeginPhase(verifyOnly ? "Verifying" : "Programming", TotalBytes(blocks));
    uint64_t done = 0;
    const std::optional<WriteFailure> failure =
        WriteAndEnd(blocks, verifyOnly ? "verifying" : "programming", done);
    if (!failure) {
        m_events.EndPhase();
        return;
    }
    m_events.StopPhase();
    if (failure->error.Code() == ExitCode::kVerificationFailed && failure->pBlock != nullptr) {
        throw ToolError(failure->error.Code(),
                        failure->error.what() + DifferenceText(*failure->pBlock, plan));
    }
    throw failure->error;
}

// One load for every group: the plug-in initialises the target once, not once per group. A group's failed
// verification leaves the rest of it out, and the load goes on with the next group.
std::vector<bool> FlashDriver::HoldsEach(const std::vector<std::vector<image::ImageBlock>>& groups) {
    uint64_t total = 0;
    for (const std::vector<image::ImageBlock>& group : groups) {
        total += TotalBytes(group);
    }
    m_events.BeginPhase("Comparing", total);
    std::vector<bool> holds;
    uint64_t done = 0;
    for (const std::vector<image::ImageBlock>& group : groups) {
        const uint64_t groupEnd = done + TotalBytes(group);
        const std::optional<WriteFailure> failure = WriteEach(group, "comparing", done);
        if (failure && failure->error.Code() != ExitCode::kVerificationFailed) {
            m_device.NotifyEvent(kLoadFinishedEvent);
            m_events.StopPhase();
            throw failure->error;
        }
        holds.push_back(!failure);
        done = groupEnd;
        m_events.AdvancePhase(done);
    }
    if (const std::optional<WriteFailure> failure = EndLoad()) {
        m_events.StopPhase();
        throw failure->error;
    }
    m_events.EndPhase();
    return holds;
}

void FlashDriver::Perform(const std::string& operation) {
    PluginCall call(m_events);
    if (const char* error = call.Result(m_device.PerformOperation(operation.c_str()))) {
        throw PluginFailure(operation, error);
    }
}

}  // namespace flashkit
