// Game pads for the window, through SDL's game controller support and its
// controller database, hot-plugged: every pad is a source of key bytes
// (pads.h).
#pragma once

#include <SDL.h>

#include "platform/pads.h"

namespace platform {

class WindowPads {
public:
    explicit WindowPads(PadPlayers* players);
    void open();
    void close();
    // Takes pad events; false for events of other kinds.
    bool handle(const SDL_Event& ev, long long now_us);

private:
    PadPlayers* players;
    bool started;
};

// True for a pad button going down: it ends a pause as a key would.
bool is_pad_press(const SDL_Event& ev);

}  // namespace platform
