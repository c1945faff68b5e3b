// Starting SDL's video on a real display, and the display's connection.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// Starts SDL's video on the first driver that finds a display; on failure
// fills error with the first driver's reason.
bool init_video(std::string* error);
// The X11 connection's file descriptor, or -1 on another display system.
int display_connection(SDL_Window* window);

}  // namespace platform
