// The window's keyboard: key and text events become the game's key bytes in
// the key queue.
#pragma once

#include <SDL.h>

namespace platform {

class WindowKeys {
public:
    // Queues the bytes of a pressed key; true when it asks for fullscreen
    // to be toggled instead.
    bool key_down(const SDL_KeyboardEvent& key);
    void text(const char* utf8);

private:
    bool swallow_text = false;  // until the next key: the text of a key that gave bytes of its own
};

}  // namespace platform
