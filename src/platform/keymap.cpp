#include "keymap.h"

namespace platform {

static KeyAction one(unsigned char byte, KeyBytesOut* out) {
    out->bytes[0] = byte;
    out->count = 1;
    return KeyBytes;
}

static KeyAction extended(unsigned char scan, KeyBytesOut* out) {
    out->bytes[0] = 0;
    out->bytes[1] = scan;
    out->count = 2;
    return KeyBytes;
}

// PC scan codes of the letter keys, A first, which Alt with a letter gives.
static const unsigned char LetterScan[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The PC's bytes for Alt or Ctrl with a letter or digit: Alt gives 0 and the
// Alt scan code (Alt+1 to Alt+9 are 120 to 128, Alt+0 129), Ctrl a letter's
// control byte. False when the combination has none of its own.
static bool modified_key(const KeyStroke& press, KeyBytesOut* out) {
    const int u = press.usage;
    if (press.alt && !press.right_alt_only) {
        if (u >= hid::A && u <= hid::Z) {
            extended(LetterScan[u - hid::A], out);
            return true;
        }
        if (u >= hid::Num1 && u <= hid::Num0) {
            extended(static_cast<unsigned char>(120 + (u - hid::Num1)), out);
            return true;
        }
    }
    if (press.ctrl && press.letter >= 'a' && press.letter <= 'z') {
        one(static_cast<unsigned char>(press.letter - 'a' + 1), out);
        return true;
    }
    return false;
}

// PC scan codes of the keypad keys when Num Lock is off, Keypad1 first.
static const unsigned char KeypadScan[] = {79, 80, 81, 75, 0, 77, 71, 72, 73, 82, 83};

KeyAction translate_key(const KeyStroke& press, KeyBytesOut* out) {
    out->count = 0;
    const int u = press.usage;
    if (u == hid::F11 || ((u == hid::Return || u == hid::KeypadEnter) && press.alt)) {
        return KeyToggleFullscreen;
    }
    if (u == hid::Pause) {
        return KeyPause;
    }
    if (modified_key(press, out)) {
        return KeyBytes;
    }
    switch (u) {
        case hid::Return:
        case hid::KeypadEnter:
            return one(13, out);
        case hid::Escape:
            return one(27, out);
        case hid::Backspace:
            return one(8, out);
        case hid::Tab:
            return one(9, out);
        case hid::Up:
            return extended(72, out);
        case hid::Down:
            return extended(80, out);
        case hid::Left:
            return extended(75, out);
        case hid::Right:
            return extended(77, out);
        case hid::Home:
            return extended(71, out);
        case hid::End:
            return extended(79, out);
        case hid::PageUp:
            return extended(73, out);
        case hid::PageDown:
            return extended(81, out);
        case hid::Insert:
            return extended(82, out);
        case hid::Delete:
            return extended(83, out);
        case hid::F12:
            return extended(134, out);
        default:
            break;
    }
    if (u >= hid::F1 && u <= hid::F10) {
        return extended(static_cast<unsigned char>(59 + (u - hid::F1)), out);
    }
    if (u >= hid::Keypad1 && u <= hid::KeypadPeriod && !press.num_lock) {
        const unsigned char scan = KeypadScan[u - hid::Keypad1];
        return scan == 0 ? KeyNoBytes : extended(scan, out);
    }
    return KeyNoBytes;
}

bool is_modifier_key(int usage) {
    return (usage >= hid::LeftControl && usage <= hid::RightGui) || usage == hid::CapsLock || usage == hid::NumLock ||
           usage == hid::ScrollLock;
}

int translate_text(const char* utf8, unsigned char* out, int capacity) {
    int n = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(utf8); *c != 0; ++c) {
        if (*c >= 0x80 || *c < 0x20 || *c == 0x7F) {
            continue;  // bytes of a character beyond ASCII, or a control
        }
        if (n < capacity) {
            out[n++] = *c;
        }
    }
    return n;
}

int letter_scan_code(int letter) { return letter >= 'a' && letter <= 'z' ? LetterScan[letter - 'a'] : 0; }

}  // namespace platform
