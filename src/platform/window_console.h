// The text console, for when the window could not open.
#pragma once

namespace platform {

// One byte from the text console, without echo; end of input gives -1.
int read_console_byte();

}  // namespace platform
