// The window's keyboard: key and text events become the game's key bytes in
// the key queue, held keys repeat on their own, the keys that are for the
// window (fullscreen, pause) are told apart, and while paused every key is
// the pause's (pause.h).
#pragma once

#include <SDL.h>

#include "platform/key_repeat.h"
#include "platform/pause.h"

namespace platform {

class WindowKeys {
public:
    WindowKeys(KeyRepeat* repeat, Pause* pause);
    // Returns true when the key toggles fullscreen (done by the window).
    bool key_down(const SDL_KeyboardEvent& key, long long now_us);
    void key_up(const SDL_KeyboardEvent& key);
    void text(const char* utf8);

private:
    KeyRepeat* repeat;
    Pause* pause;
    bool swallow_text = false;  // until the next key: the text of a key that gave bytes of its own, or none
    int text_source = -1;       // the key whose text is awaited
};

}  // namespace platform
