/*
 * Copies a range of target memory to the output in pieces of kReadPiece bytes, so the buffer stays
 * the same size however long the range is. The numbers are parsed and the output opened before the
 * session, so a bad argument or path fails without one. Commit comes after the last piece, and a
 * read error or an interruption throws past it.
 */
#include "ReadCommand.h"

#include <memory>
#include <vector>

#include "Session.h"
#include "flashkit/NumberText.h"
#include "flashkit/TargetReading.h"
#include "hostkit/ReplacingFile.h"
#include "toolkit/Interruption.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::kReadPiece;
using flashkit::ParseNumber;
using toolkit::ExitCode;
using toolkit::InputError;
using toolkit::InterruptionRequested;
using toolkit::kInterruptedText;
using toolkit::ToolError;

namespace {

std::unique_ptr<hostkit::ReplacingFile> OpenOutput(const std::string& name) {
    try {
        return name == hostkit::kStandardOutputName
                   ? std::make_unique<hostkit::ReplacingFile>(hostkit::kStandardOutput)
                   : std::make_unique<hostkit::ReplacingFile>(name);
    } catch (const std::runtime_error& error) {
        // Turned into an input error that names the file.
        throw InputError(name + ": cannot open the output file (" + error.what() + ")");
    }
}

}  // namespace

void Read(const Invocation& invocation, const SettingLayers& layers, Console& console, ReadResult& result) {
    const auto address = static_cast<uint32_t>(ParseNumber(invocation.sAddress, "address"));
    // The limit is what is left of the 32-bit address space: from 0xFFFFF000 it is 0x1000 bytes.
    // It is computed in 64 bits, since from address 0 it is 2^32.
    const uint64_t length = ParseNumber(invocation.sLength, "length", (uint64_t{1} << 32) - address);
    const std::unique_ptr<hostkit::ReplacingFile> file = OpenOutput(invocation.sOutputFile);
    Session session(layers.Merged(), console);
    if (const std::string caveat = session.GetTarget().ReadCaveat(); !caveat.empty()) {
        console.Warning(caveat);
    }
    std::vector<uint8_t> buffer(kReadPiece);
    for (uint64_t offset = 0; offset < length; offset += kReadPiece) {
        // Looked at between pieces, so a stop request waits for the piece being read.
        if (InterruptionRequested()) {
            throw ToolError(ExitCode::kInterrupted, kInterruptedText);
        }
        // The last piece may be shorter: a length of two and a half pieces takes three passes, the
        // third reading half a piece.
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, length - offset));
        ReadTargetBytes(session.Host(), static_cast<uint32_t>(address + offset), buffer.data(), count);
        file->Stream().write(reinterpret_cast<const char*>(buffer.data()), count);
    }
    try {
        file->Commit();
    } catch (const std::runtime_error& error) {
        throw InputError(invocation.sOutputFile + ": " + error.what());
    }
    // Into standard output, the summary goes to standard error with everything else tolflash says.
    result.done =
        ReadDone{address, length, file->WritesStandardOutput() ? "standard output" : invocation.sOutputFile};
}

}  // namespace tolflash
