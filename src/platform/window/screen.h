// What the window shows: the frame buffer scaled into the window surface
// (picture_scale.h says how).
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/picture_scale.h"

namespace platform {

class WindowScreen {
public:
    WindowScreen();
    // Starts drawing into the window; on failure fills error.
    bool start(SDL_Window* window, std::string* error);
    void stop();
    // Shows the changed rectangles of the frame buffer, or all of it.
    void present(const std::vector<Area>& changes, bool all);

private:
    void fill_bars(SDL_Surface* target);
    SDL_Rect scale_into(SDL_Surface* target, const Area& area, const PictureScale::Format& format);
    SDL_Rect blit_whole(SDL_Surface* target);

    SDL_Window* window;
    SDL_Surface* screen_copy;  // the frame buffer in the window's colours
    int shown_w;
    int shown_h;
    PictureScale scale;  // for the window size shown
    std::vector<SDL_Rect> shown_rects;
};

// The whole 640 x 480 screen as an area.
Area whole_screen();

}  // namespace platform
