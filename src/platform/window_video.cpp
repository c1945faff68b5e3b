#include "window_video.h"

#include <SDL_syswm.h>

namespace platform {

// SDL would quietly fall back to an invisible off-screen display; a game
// without a screen must say so instead, unless that driver was asked for.
bool init_video(std::string* error) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != 0) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            *error = SDL_GetError();
            return false;
        }
        return true;
    }
    std::string first_reason;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        if (first_reason.empty()) {
            first_reason = SDL_GetError();
        }
        SDL_Quit();
    }
    *error = first_reason.empty() ? "no display available" : first_reason;
    return false;
}

int display_connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return ConnectionNumber(info.info.x11.display);
    }
    return -1;
}

}  // namespace platform
