/*
 * Reads one byte from standard input; a terminal is switched to unbuffered, silent input for that
 * single read.
 */
#include "window_console.h"

#include <termios.h>
#include <unistd.h>

namespace platform {

int read_console_byte() {
    unsigned char byte = 0;
    if (isatty(STDIN_FILENO)) {
        struct termios saved;
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            struct termios raw = saved;
            raw.c_lflag &= ~(ICANON | ECHO);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            const ssize_t n = read(STDIN_FILENO, &byte, 1);
            // Put back before the result is looked at, so end of input or an error also restores
            // the terminal.
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            return n == 1 ? byte : -1;
        }
    }
    return read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
}

}  // namespace platform
