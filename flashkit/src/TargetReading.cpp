#include "flashkit/TargetReading.h"

#include <algorithm>
#include <vector>

#include "common/TextFormat.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::ToolError;

void ReadTargetBytes(IFlashHost& host, uint32_t address, uint8_t* buffer, uint32_t count) {
    if (const char* error = host.ReadMemory(buffer, count, address, 0, 1)) {
        throw ToolError(ExitCode::kTargetError, FormatText("reading 0x%08X: %s", address, error));
    }
}

std::optional<ByteDifference> FirstDifference(IFlashHost& host, const image::ImageBlock& block,
                                              const LoadPlan& plan) {
    std::vector<uint8_t> flash(kReadPiece);
    for (uint64_t offset = 0; offset < block.vBytes.size(); offset += kReadPiece) {
        const auto count =
            static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, block.vBytes.size() - offset));
        const auto address = static_cast<uint32_t>(block.uiAddress + offset);
        ReadTargetBytes(host, address, flash.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t expected = block.vBytes[offset + i];
            if (flash[i] != expected && plan.Writes(address + i)) {
                return ByteDifference{address + i, flash[i], expected};
            }
        }
    }
    return std::nullopt;
}

}  // namespace flashkit
