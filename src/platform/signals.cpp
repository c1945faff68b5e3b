/*
 * Tells which signals end the program and, while an EndingSignalsHeld lives, notes the first such
 * signal instead of letting it act. The constructor saves the old actions and installs hold, which
 * records the signal in held_signal; the destructor puts the old actions back and only then raises
 * it, or hold would catch it again.
 */
#include "signals.h"

#include <csignal>
#include <cstring>

namespace platform {

namespace {

// The held signal, or 0; set from any thread.
volatile sig_atomic_t held_signal = 0;
// What each signal did before it was held; only one holder lives at a time.
struct sigaction held_actions[NSIG];
bool held[NSIG];

// Keeps the first signal only: after SIGINT, a SIGTERM is dropped, and SIGINT is the one raised at
// the end.
void hold(int sig) {
    if (held_signal == 0) {
        held_signal = sig;
    }
}

}  // namespace

bool ends_program_by_default(int sig) {
    switch (sig) {
        case SIGKILL:
        case SIGSTOP:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGCONT:
        case SIGCHLD:
        case SIGURG:
        case SIGWINCH:
            return false;
        default:
            return sig > 0 && sig < NSIG;
    }
}

bool is_fault_signal(int sig) {
    switch (sig) {
        case SIGSEGV:
        case SIGBUS:
        case SIGFPE:
        case SIGILL:
        case SIGTRAP:
        case SIGSYS:
        case SIGABRT:
            return true;
        default:
            return false;
    }
}

EndingSignalsHeld::EndingSignalsHeld() {
    held_signal = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = hold;
    sigfillset(&action.sa_mask);
    for (int sig = 1; sig < NSIG; sig++) {
        held[sig] = false;
        if (!ends_program_by_default(sig) || is_fault_signal(sig)) {
            continue;
        }
        struct sigaction* before = &held_actions[sig];
        if (sigaction(sig, nullptr, before) != 0 || before->sa_handler != SIG_DFL ||
            (before->sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction mine = action;
        // Ignored rather than held: a write past the limit then fails with EFBIG, which the writer
        // can handle.
        if (sig == SIGXFSZ) {
            mine.sa_handler = SIG_IGN;
        }
        held[sig] = sigaction(sig, &mine, nullptr) == 0;
    }
}

int EndingSignalsHeld::arrived() const { return held_signal; }

EndingSignalsHeld::~EndingSignalsHeld() {
    for (int sig = 1; sig < NSIG; sig++) {
        if (held[sig]) {
            sigaction(sig, &held_actions[sig], nullptr);
        }
    }
    const int sig = held_signal;
    held_signal = 0;
    if (sig != 0) {
        raise(sig);
    }
}

}  // namespace platform
