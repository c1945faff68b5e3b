/*
 * Turns SDL key and text events into bytes on the device's key queue, and gives the same bytes to
 * the key repeat under the key's scancode. A press goes through key_down first, which settles
 * whether the text event after it counts; text then queues that text and adds it to the repeat of
 * the key awaiting it.
 */
#include "keys.h"

#include <string>

#include "platform/device.h"
#include "platform/keymap.h"

namespace platform {

WindowKeys::WindowKeys(KeyRepeat* r) : repeat(r) {}

static KeyAction translate(const SDL_KeyboardEvent& key, KeyBytesOut* out) {
    const SDL_Keymod mod = static_cast<SDL_Keymod>(key.keysym.mod);
    KeyStroke stroke;
    stroke.usage = key.keysym.scancode;
    stroke.num_lock = (mod & KMOD_NUM) != 0;
    stroke.alt = (mod & KMOD_ALT) != 0;
    // False with both Alts held: the masked bits are then KMOD_ALT, not KMOD_RALT alone.
    stroke.right_alt_only = (mod & KMOD_ALT) == KMOD_RALT;
    stroke.ctrl = (mod & KMOD_CTRL) != 0;
    // SDL's keycode ignores Shift, so Shift+Q still gives 'q'; anything outside a to z gives 0.
    stroke.letter = key.keysym.sym >= 'a' && key.keysym.sym <= 'z' ? key.keysym.sym : 0;
    return translate_key(stroke, out);
}

bool WindowKeys::toggles_fullscreen(const SDL_KeyboardEvent& key) const {
    KeyBytesOut out;
    return translate(key, &out) == KeyToggleFullscreen;
}

WindowKeys::Effect WindowKeys::key_down(const SDL_KeyboardEvent& key, long long now_us) {
    // The desktop's own repeat: ours repeats every held key instead.
    if (key.repeat != 0) {
        swallow_text = true;
        return NoEffect;
    }
    KeyBytesOut out;
    const KeyAction action = translate(key, &out);
    // The text a key types follows its key event; Alt+Q must not also give q.
    swallow_text = action != KeyNoBytes;
    text_source = action == KeyNoBytes ? key.keysym.scancode : -1;
    if (action == KeyToggleFullscreen) {
        return ToggleFullscreen;
    }
    if (action == KeyPause) {
        return Pause;
    }
    const std::string bytes(reinterpret_cast<const char*>(out.bytes), out.count);
    for (char c : bytes) {
        device().keys.push(static_cast<unsigned char>(c));
    }
    // Reached for KeyNoBytes too, so the press is registered before text() adds bytes to it.
    repeat->press(key.keysym.scancode, bytes, now_us);
    return NoEffect;
}

void WindowKeys::key_up(const SDL_KeyboardEvent& key) {
    repeat->release(key.keysym.scancode);
    // With A held, then B pressed, releasing A leaves B's wait for text alone.
    if (text_source == key.keysym.scancode) {
        text_source = -1;
    }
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
    if (text_source >= 0) {
        repeat->add_bytes(text_source, std::string(reinterpret_cast<const char*>(bytes), n));
    }
}

}  // namespace platform
