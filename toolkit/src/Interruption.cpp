/*
 * Turns SIGINT and SIGTERM into a flag that running code polls through InterruptionRequested. Both
 * signals share the flag, so SIGTERM after SIGINT counts as the second request. The constructor
 * clears the flag and saves the previous handlers, which the destructor puts back; the flag itself
 * stays set, so it can still be read afterwards.
 */
#include "toolkit/Interruption.h"

#include <csignal>

namespace toolkit {
namespace {

volatile std::sig_atomic_t g_requested = 0;

extern "C" void OnInterruption(int signal) {
    if (g_requested != 0) {
        std::signal(signal, SIG_DFL);
        // With the default action restored, the process ends by the signal itself. On POSIX that
        // happens as the handler returns, because the signal is blocked while it runs.
        std::raise(signal);
        return;
    }
    g_requested = 1;
}

const int kSignals[] = {SIGINT, SIGTERM};

#if defined(_WIN32)
using SavedAction = void (*)(int);
SavedAction g_saved[2];

void Install() {
    for (int i = 0; i < 2; ++i) {
        g_saved[i] = std::signal(kSignals[i], OnInterruption);
    }
}

void Restore() {
    for (int i = 0; i < 2; ++i) {
        std::signal(kSignals[i], g_saved[i]);
    }
}
#else
struct sigaction g_saved[2];

// Without SA_RESTART, so that a wait for the state file's lock ends when the user gives up.
void Install() {
    struct sigaction action = {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &action, &g_saved[i]);
    }
}

void Restore() {
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &g_saved[i], nullptr);
    }
}
#endif

}  // namespace

InterruptionHandling::InterruptionHandling() {
    // Cleared before the handlers are installed, so that a signal arriving right after is not
    // lost.
    g_requested = 0;
    Install();
}

InterruptionHandling::~InterruptionHandling() {
    Restore();
}

bool InterruptionRequested() {
    return g_requested != 0;
}

}  // namespace toolkit
