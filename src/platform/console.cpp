#include "console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "signals.h"

namespace platform {

namespace {

// The terminal's own mode while a byte is read in raw mode; the handler
// below puts it back.
struct termios terminal_mode;

void restore_and_end(int sig) {
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_mode);
    signal(sig, SIG_DFL);
    raise(sig);
}

ssize_t read_one(unsigned char* byte) {
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, byte, 1);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

}  // namespace

int read_console_byte() {
    unsigned char byte = 0;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal_mode) != 0) {
        return read_one(&byte) == 1 ? byte : -1;
    }
    // Every signal that would end the program puts the terminal back first.
    // One the program was started to ignore stays ignored, and one with a
    // handler of its own (a sanitizer's) keeps it.
    struct sigaction restore;
    std::memset(&restore, 0, sizeof(restore));
    restore.sa_handler = restore_and_end;
    sigfillset(&restore.sa_mask);
    bool replaced[NSIG];
    for (int sig = 1; sig < NSIG; sig++) {
        struct sigaction before;
        replaced[sig] = ends_program_by_default(sig) && sigaction(sig, nullptr, &before) == 0 &&
                        before.sa_handler == SIG_DFL && (before.sa_flags & SA_SIGINFO) == 0 &&
                        sigaction(sig, &restore, nullptr) == 0;
    }
    struct termios raw = terminal_mode;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const ssize_t n = read_one(&byte);
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_mode);
    for (int sig = 1; sig < NSIG; sig++) {
        if (replaced[sig]) {
            signal(sig, SIG_DFL);
        }
    }
    return n == 1 ? byte : -1;
}

}  // namespace platform
