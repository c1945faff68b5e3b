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

}  // namespace platform
