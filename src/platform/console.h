// The text console, for when graphics could not start.
#pragma once

namespace platform {

// Waits for one byte from standard input without echo and returns it, or -1
// at the end of input. A terminal is back in its own mode afterwards, also
// when Ctrl+C or any other signal ends the program during the wait.
int read_console_byte();

}  // namespace platform
