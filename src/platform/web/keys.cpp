#include "keys.h"

#include <cstring>

namespace platform {

namespace {

struct NamedKey {
    const char* code;
    int usage;
};

const NamedKey NamedKeys[] = {
    {"Enter", hid::Return},
    {"Escape", hid::Escape},
    {"Pause", hid::Pause},
    {"Backspace", hid::Backspace},
    {"Tab", hid::Tab},
    {"Space", hid::Space},
    {"Insert", hid::Insert},
    {"Home", hid::Home},
    {"PageUp", hid::PageUp},
    {"Delete", hid::Delete},
    {"End", hid::End},
    {"PageDown", hid::PageDown},
    {"ArrowRight", hid::Right},
    {"ArrowLeft", hid::Left},
    {"ArrowDown", hid::Down},
    {"ArrowUp", hid::Up},
    {"NumpadEnter", hid::KeypadEnter},
    {"NumpadDecimal", hid::KeypadPeriod},
    {"Numpad0", hid::Keypad0},
    // Modifiers and locks give nothing but must not end a pause.
    {"CapsLock", hid::CapsLock},
    {"ScrollLock", hid::ScrollLock},
    {"NumLock", hid::NumLock},
    {"ControlLeft", hid::LeftControl},
    {"ShiftLeft", hid::LeftControl + 1},
    {"AltLeft", hid::LeftControl + 2},
    {"MetaLeft", hid::LeftControl + 3},
    {"OSLeft", hid::LeftControl + 3},
    {"ControlRight", hid::LeftControl + 4},
    {"ShiftRight", hid::LeftControl + 5},
    {"AltRight", hid::LeftControl + 6},
    {"MetaRight", hid::RightGui},
    {"OSRight", hid::RightGui},
};

// "F1" to "F12" give 1 to 12, "Digit0" to "Digit9" and "Numpad1" to
// "Numpad9" give 0 to 9; anything else -1.
int number_after(const char* code, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(code, prefix, n) != 0 || code[n] < '0' || code[n] > '9') {
        return -1;
    }
    int value = code[n] - '0';
    if (code[n + 1] >= '0' && code[n + 1] <= '9' && code[n + 2] == 0) {
        value = value * 10 + (code[n + 1] - '0');
    } else if (code[n + 1] != 0) {
        return -1;
    }
    return value;
}

// True when the UTF-8 text is exactly one character.
bool one_character(const char* text) {
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    if (*c == 0) {
        return false;
    }
    ++c;
    while ((*c & 0xC0) == 0x80) {
        ++c;
    }
    return *c == 0;
}

}  // namespace

int usage_of_code(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0) {
        return hid::A + (code[3] - 'A');
    }
    const int digit = number_after(code, "Digit");
    if (digit >= 0 && digit <= 9) {
        return digit == 0 ? hid::Num0 : hid::Num1 + digit - 1;
    }
    const int f = number_after(code, "F");
    if (f >= 1 && f <= 12) {
        return hid::F1 + f - 1;
    }
    const int pad = number_after(code, "Numpad");
    if (pad >= 1 && pad <= 9) {
        return hid::Keypad1 + pad - 1;
    }
    for (const NamedKey& named : NamedKeys) {
        if (std::strcmp(code, named.code) == 0) {
            return named.usage;
        }
    }
    return 0;
}

KeyAction translate_web_key(const WebKeyEvent& press, KeyBytesOut* out) {
    KeyStroke stroke = {};
    stroke.usage = usage_of_code(press.code);
    // The browser does not say whether Num Lock is on, but a keypad key that
    // gives a digit or a point has it on.
    stroke.num_lock = one_character(press.key);
    // Ctrl with Alt is how some systems report AltGr, which types a
    // character rather than holding Alt.
    const bool alt_gr = press.ctrl && press.alt;
    stroke.alt = press.alt && !alt_gr;
    const KeyAction action = translate_key(stroke, out);
    if (action != KeyNoBytes) {
        return action;
    }
    // Ctrl or Meta make a shortcut, not a character.
    if ((press.ctrl && !alt_gr) || press.meta || !one_character(press.key)) {
        return KeyNoBytes;
    }
    out->count = translate_text(press.key, out->bytes, static_cast<int>(sizeof(out->bytes)));
    return out->count > 0 ? KeyBytes : KeyNoBytes;
}

bool browser_keeps_key(const WebKeyEvent& press, KeyAction action) {
    if (action == KeyToggleFullscreen) {
        return false;
    }
    if ((press.ctrl && !press.alt) || press.meta || action == KeyNoBytes) {
        return true;
    }
    const int usage = usage_of_code(press.code);
    // F3 opens the best results.
    return (usage >= hid::F1 && usage <= hid::F10 && usage != hid::F3) || usage == hid::F12;
}

}  // namespace platform
