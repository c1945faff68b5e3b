/*
 * Turns SDL key and text events into bytes in the device's key queue. A press is translated first,
 * then the pause decides whether it goes to the game. A press that gives no bytes is remembered in
 * text_source, so that the text event after it can add its bytes to that key's repeat; key_down
 * must therefore see a key before text sees what it typed.
 */
#include "keys.h"

#include <string>

#include "platform/device.h"
#include "platform/keymap.h"

namespace platform {

WindowKeys::WindowKeys(KeyRepeat* r, Pause* p) : repeat(r), pause(p) {}

static KeyAction translate(const SDL_KeyboardEvent& key, KeyBytesOut* out) {
    const SDL_Keymod mod = static_cast<SDL_Keymod>(key.keysym.mod);
    KeyStroke stroke;
    stroke.usage = key.keysym.scancode;
    stroke.num_lock = (mod & KMOD_NUM) != 0;
    stroke.alt = (mod & KMOD_ALT) != 0;
    // With both Alt keys held the masked value is KMOD_LALT | KMOD_RALT, so this is false while
    // alt stays true.
    stroke.right_alt_only = (mod & KMOD_ALT) == KMOD_RALT;
    stroke.ctrl = (mod & KMOD_CTRL) != 0;
    stroke.letter = key.keysym.sym >= 'a' && key.keysym.sym <= 'z' ? key.keysym.sym : 0;
    return translate_key(stroke, out);
}

bool WindowKeys::key_down(const SDL_KeyboardEvent& key, long long now_us) {
    KeyBytesOut out;
    const KeyAction action = translate(key, &out);
    const int usage = key.keysym.scancode;
    const PauseKeyUse use = pause->key_down(action, key.repeat != 0, usage);
    // The text a key types follows its key event: only a key that gave no
    // bytes of its own may type (Alt+Q must not also give q).
    swallow_text = use != KeyForGame || action != KeyNoBytes;
    // Returns before text_source changes, so a held key that typed text stays tied to its repeat;
    // swallow_text is already set.
    if (use == KeyRepeated) {
        return false;
    }
    text_source = use == KeyForGame && action == KeyNoBytes ? usage : -1;
    if (use != KeyForGame) {
        repeat->release(usage);
        return use == KeyForFullscreen;
    }
    const std::string bytes(reinterpret_cast<const char*>(out.bytes), out.count);
    for (char c : bytes) {
        device().keys.push(static_cast<unsigned char>(c));
    }
    repeat->press(usage, bytes, now_us);
    return false;
}

void WindowKeys::key_up(const SDL_KeyboardEvent& key) {
    repeat->release(key.keysym.scancode);
    if (text_source == key.keysym.scancode) {
        text_source = -1;
    }
}

void WindowKeys::text(const char* utf8) {
    if (swallow_text || pause->active()) {
        return;
    }
    unsigned char bytes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    const int n = translate_text(utf8, bytes, static_cast<int>(sizeof(bytes)));
    for (int i = 0; i < n; i++) {
        device().keys.push(bytes[i]);
    }
    if (text_source >= 0) {
        repeat->add_bytes(text_source, std::string(reinterpret_cast<const char*>(bytes), n));
    }
}

}  // namespace platform
