// What the window shows: the frame buffer scaled into the window surface,
// 4:3 kept, centred on black.
#pragma once

#include <SDL.h>

#include <string>

#include "device.h"

namespace platform {

class WindowScreen {
public:
    WindowScreen();
    // Starts drawing into the window; on failure fills error.
    bool start(SDL_Window* window, std::string* error);
    void stop();
    // Shows the changed area of the frame buffer, or all of it.
    void present(const Area& area, bool all);

private:
    // Where the 640 x 480 picture lies in the window.
    struct Fit {
        int left, top, w, h;
    };

    SDL_Rect scale_into(SDL_Surface* target, const Fit& fit, const Area& area);
    SDL_Rect blit_whole(SDL_Surface* target, const Fit& fit);

    SDL_Window* window;
    SDL_Surface* screen_copy;  // the frame buffer in the window's colours
    int shown_w;
    int shown_h;
};

// The whole 640 x 480 screen as an area.
Area whole_screen();
// Grows into so that it also covers a.
void add_area(Area* into, const Area& a);

}  // namespace platform
