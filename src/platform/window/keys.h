// The window's keyboard: key and text events become the game's key bytes in
// the key queue, held keys repeat on their own, and the keys that are for
// the window (fullscreen, pause) are told apart.
#pragma once

#include <SDL.h>

#include "platform/key_repeat.h"

namespace platform {

class WindowKeys {
public:
    enum Effect { NoEffect, ToggleFullscreen, Pause };

    explicit WindowKeys(KeyRepeat* repeat);
    Effect key_down(const SDL_KeyboardEvent& key, long long now_us);
    void key_up(const SDL_KeyboardEvent& key);
    void text(const char* utf8);
    bool toggles_fullscreen(const SDL_KeyboardEvent& key) const;
    // A key that gives the game nothing, not even its text (the key that
    // ends a pause).
    void swallow(const SDL_KeyboardEvent& key) {
        swallow_text = true;
        text_source = -1;
        repeat->release(key.keysym.scancode);
    }

private:
    KeyRepeat* repeat;
    bool swallow_text = false;  // until the next key: the text of a key that gave bytes of its own
    int text_source = -1;       // the key whose text is awaited
};

}  // namespace platform
