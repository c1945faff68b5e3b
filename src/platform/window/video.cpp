#include "video.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <stdlib.h>

#include <algorithm>

namespace platform {

// Without XDG_RUNTIME_DIR the Wayland library can reach only a display named
// by an absolute path, and complains on stderr while it fails.
static bool wayland_reachable() {
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    const char* named = SDL_getenv("WAYLAND_DISPLAY");
    return (runtime != nullptr && runtime[0] != 0) || (named != nullptr && named[0] == '/');
}

// SDL's X11 driver opens its input method in the environment's locale: in a
// UTF-8 one, libX11 first parses a half-megabyte compose table, about 15 ms
// before the first picture. The game keeps only the ASCII of typed text,
// which the C locale's table composes alike (dead keys with space too), so
// the input method opens in that. The program's own locale is not touched.
static int init_sdl_video(const char* driver) {
    if (SDL_strcasecmp(driver, "x11") != 0) {
        return SDL_Init(SDL_INIT_VIDEO);
    }
    const char* before = SDL_getenv("LC_ALL");
    const std::string kept = before != nullptr ? before : "";
    setenv("LC_ALL", "C", 1);
    const int status = SDL_Init(SDL_INIT_VIDEO);
    if (before != nullptr) {
        setenv("LC_ALL", kept.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    return status;
}

// SDL would quietly fall back to an invisible off-screen display; a game
// without a screen must say so instead, unless that driver was asked for.
bool init_video(std::string* error) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != 0) {
        if (init_sdl_video(asked) != 0) {
            *error = SDL_GetError();
            return false;
        }
        return true;
    }
    std::string first_reason;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev" || (name == "wayland" && !wayland_reachable())) {
            continue;
        }
        // Over the environment: SDL_VIDEODRIVER set but empty counts as
        // unset here, where SDL itself would then try every driver.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
        if (init_sdl_video(name.c_str()) == 0) {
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

static bool x11_has_window_manager(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

void place_without_window_manager(SDL_Window* window, bool fullscreen, const SDL_Rect& windowed) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        x11_has_window_manager(info.info.x11.display)) {
        return;
    }
    SDL_Rect place = windowed;
    if (fullscreen && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &place) != 0) {
        return;
    }
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, place.x, place.y, place.w, place.h);
    XFlush(info.info.x11.display);
}

bool desktop_key_repeat(SDL_Window* window, int* delay_ms, int* interval_ms) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    unsigned delay = 0, interval = 0;
    if (!XkbGetAutoRepeatRate(info.info.x11.display, XkbUseCoreKbd, &delay, &interval) || delay == 0 || interval == 0) {
        return false;
    }
    *delay_ms = static_cast<int>(delay);
    *interval_ms = static_cast<int>(interval);
    return true;
}

bool caps_lock_on(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XkbStateRec state;
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        XkbGetState(info.info.x11.display, XkbUseCoreKbd, &state) == Success) {
        return (state.locked_mods & LockMask) != 0;
    }
    return (SDL_GetModState() & KMOD_CAPS) != 0;
}

bool display_events_waiting(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // XPending also takes what the connection's reader holds but has not
    // handed to Xlib's queue yet.
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
           XPending(info.info.x11.display) > 0;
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
