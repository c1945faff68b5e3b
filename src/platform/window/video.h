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
// Whether X11 events were read off the connection already and wait in the
// program (every round trip reads what came meanwhile): a wait on the
// descriptor would not see them.
bool display_events_waiting(SDL_Window* window);
// The desktop's key repeat delay and interval, where the display system
// tells them (X11 does); false elsewhere.
bool desktop_key_repeat(SDL_Window* window, int* delay_ms, int* interval_ms);
// Whether Caps Lock is on now: asked of the X server, which knows even
// when it was turned on before the window opened; elsewhere as SDL saw it.
bool caps_lock_on(SDL_Window* window);
// Gives the window the place SDL asked for when no window manager does: on
// X11 without one, fullscreen would otherwise draw the screen's picture
// inside the old window. windowed is the place to go back to.
void place_without_window_manager(SDL_Window* window, bool fullscreen, const SDL_Rect& windowed);

}  // namespace platform
