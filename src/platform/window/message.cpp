// The window face's message box: SDL's own, which needs no open window.
#include "platform/message.h"

#include <SDL.h>
#include <unistd.h>

#include "platform/device.h"

namespace platform {

void show_message_box(const char* title, const char* text) {
    // A terminal has the line already; a face a test installed stands in for
    // the desktop and stays silent.
    const Device& dev = device();
    if (isatty(STDERR_FILENO) || (dev.host != nullptr && dev.host != dev.owned_host)) {
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

}  // namespace platform
