// Turning the browser's key events into the game's key bytes, by the same
// tables as the window: the key's place (KeyboardEvent.code) names its HID
// usage, and its text (KeyboardEvent.key) gives the character.
//
// Needs no browser, so the desktop tests check it too.
#pragma once

#include "platform/keymap.h"

namespace platform {

// One keydown as the browser reports it.
struct WebKeyEvent {
    const char* key;   // the character, or a name such as "ArrowUp"
    const char* code;  // the key's place, such as "KeyA" or "Numpad4"
    bool ctrl;
    bool alt;
    bool meta;
};

// The HID usage of a KeyboardEvent.code, 0 for keys the game has no use for.
int usage_of_code(const char* code);

// The key's bytes for the game, or a fullscreen toggle.
KeyAction translate_web_key(const WebKeyEvent& press, KeyBytesOut* out);

// Whether the browser should still do what it does with the key: shortcuts
// held with Ctrl or Meta and the function keys but F3 stay the browser's;
// every other key the game reads is the game's alone (arrows and Space
// would scroll, Backspace and Alt+Left go back).
bool browser_keeps_key(const WebKeyEvent& press, KeyAction action);

}  // namespace platform
