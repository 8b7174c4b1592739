// Work on the target with what follows it on every path: the target side's output shown, and, for work that
// may change flash, the flash contents kept (a board keeps what was written before a failure or an
// interruption too).
#pragma once

#include <functional>

#include "Session.h"

namespace tolflash {

enum class FlashChange { kNone, kKept };

// Runs `work`; a tool error leaves with the target's failure hint added to its text.
void OnTarget(Session& session, FlashChange change, const std::function<void()>& work);

}  // namespace tolflash
