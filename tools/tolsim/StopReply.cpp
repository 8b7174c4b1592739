/*
 * Builds the stop reply with two-digit hex register numbers: a trap at 0x8000 on a little-endian
 * target starts "T050f:00800000;10:".
 */
#include "StopReply.h"

#include "CoreRegisters.h"
#include "common/TextFormat.h"

namespace tolsim {

std::string StopReplyText(const TargetStop& stop, bool bigEndian) {
    return FormatText("T%02x%02zx:", static_cast<unsigned>(stop.signal), kPcNumber) +
           WireWord(stop.uiPc, bigEndian) + FormatText(";%02zx:", kStatusNumber) +
           WireWord(stop.uiStatus, bigEndian) + ";";
}

}  // namespace tolsim
