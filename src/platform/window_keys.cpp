/*
 * Turns SDL key and text events into queued bytes without letting one key count twice. key_down()
 * must see a key before text() gets its characters, because it decides through swallow_text
 * whether they are dropped.
 */
#include "window_keys.h"

#include "device.h"
#include "keymap.h"

namespace platform {

bool WindowKeys::key_down(const SDL_KeyboardEvent& key) {
    KeyStroke stroke;
    stroke.usage = key.keysym.scancode;
    stroke.num_lock = (key.keysym.mod & KMOD_NUM) != 0;
    stroke.alt = (key.keysym.mod & KMOD_ALT) != 0;
    stroke.right_alt_only = (key.keysym.mod & KMOD_ALT) == KMOD_RALT;
    stroke.ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    stroke.letter = key.keysym.sym >= 'a' && key.keysym.sym <= 'z' ? key.keysym.sym : 0;
    KeyBytesOut out;
    const KeyAction action = translate_key(stroke, &out);
    if (action == KeyToggleFullscreen) {
        // Repeats of a held key return false, so one press toggles once. Nothing is queued and
        // swallow_text keeps its value.
        return key.repeat == 0;
    }
    for (int i = 0; i < out.count; i++) {
        device().keys.push(out.bytes[i]);
    }
    // The text a key types follows its key event; Alt+Q must not also give q.
    swallow_text = action == KeyBytes;
    return false;
}

void WindowKeys::text(const char* utf8) {
    if (swallow_text) {
        return;
    }
    unsigned char bytes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    const int n = translate_text(utf8, bytes, static_cast<int>(sizeof(bytes)));
    for (int i = 0; i < n; i++) {
        device().keys.push(bytes[i]);
    }
}

}  // namespace platform
