/*
 * One handshake: a byte out, then a poll and a one-byte read, with each failed step ending in the
 * same interrupted error.
 */
#include "StartSignal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ExitCode;
using toolkit::ToolError;

void AwaitStart(const SettingValues& settings) {
    if (!settings.IsOn("wait-for-go")) {
        return;
    }
    const ToolError calledOff(ExitCode::kInterrupted,
                              "the production run called this board off before anything was changed");
    if (write(kReadyDescriptor, &kReadyByte, 1) != 1) {
        throw calledOff;
    }
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready = -1;
    // A signal can end poll with EINTR, which is no answer, so the wait is started again.
    do {
        ready = poll(&input, 1, kStartWaitSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    char word = 0;
    // A timeout leaves ready at 0, and a closed input makes read return 0; both call the board
    // off.
    if (ready != 1 || read(STDIN_FILENO, &word, 1) != 1 || word != kGoByte) {
        throw calledOff;
    }
}

}  // namespace tolflash
