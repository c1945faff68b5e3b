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
    // The box opens a display connection of its own, which a busy display
    // can refuse for a moment: a few tries before the line alone is left.
    for (int attempt = 0; attempt < 5; attempt++) {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0) {
            return;
        }
        SDL_Delay(200);
    }
}

}  // namespace platform
