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

// PC scan codes of the keypad keys when Num Lock is off, Keypad1 first.
static const unsigned char KeypadScan[] = {79, 80, 81, 75, 0, 77, 71, 72, 73, 82, 83};

KeyAction translate_key(const KeyStroke& press, KeyBytesOut* out) {
    out->count = 0;
    const int u = press.usage;
    if (u == hid::F11 || ((u == hid::Return || u == hid::KeypadEnter) && press.alt)) {
        return KeyToggleFullscreen;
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

}  // namespace platform
