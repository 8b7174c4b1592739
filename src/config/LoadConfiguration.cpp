#include "boundary/FlashTolvaric.h"

void FlashTolvaric::LoadConfiguration() {
    if (GetBoolPropertyOr("FlashResetOnConnect", false)) {
        ResetTarget(1);
    }
    if (m_sTargetName.empty()) {
        return;
    }
}
