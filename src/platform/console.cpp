#include "console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int EndingSignalCount = sizeof(EndingSignals) / sizeof(EndingSignals[0]);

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
    struct sigaction restore, saved[EndingSignalCount];
    std::memset(&restore, 0, sizeof(restore));
    restore.sa_handler = restore_and_end;
    sigemptyset(&restore.sa_mask);
    // A signal the program was started to ignore stays ignored.
    for (int i = 0; i < EndingSignalCount; i++) {
        sigaction(EndingSignals[i], nullptr, &saved[i]);
        if (saved[i].sa_handler != SIG_IGN) {
            sigaction(EndingSignals[i], &restore, nullptr);
        }
    }
    struct termios raw = terminal_mode;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const ssize_t n = read_one(&byte);
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_mode);
    for (int i = 0; i < EndingSignalCount; i++) {
        sigaction(EndingSignals[i], &saved[i], nullptr);
    }
    return n == 1 ? byte : -1;
}

}  // namespace platform
