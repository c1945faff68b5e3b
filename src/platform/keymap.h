// Turning the window's key events into the game's key bytes.
//
// Keys are named by their USB HID usage ids, which are also the window
// library's scancode numbers, so this table needs no window to be tested.
#pragma once

namespace platform {

namespace hid {
enum {
    A = 4,
    Z = 29,
    Num1 = 30,
    Num0 = 39,
    Return = 40,
    Escape = 41,
    Backspace = 42,
    Tab = 43,
    Space = 44,
    CapsLock = 57,
    F1 = 58,
    F3 = 60,
    F10 = 67,
    F11 = 68,
    F12 = 69,
    ScrollLock = 71,
    Pause = 72,
    Insert = 73,
    Home = 74,
    PageUp = 75,
    Delete = 76,
    End = 77,
    PageDown = 78,
    Right = 79,
    Left = 80,
    Down = 81,
    Up = 82,
    NumLock = 83,
    KeypadEnter = 88,
    Keypad1 = 89,
    Keypad2 = 90,
    Keypad3 = 91,
    Keypad4 = 92,
    Keypad5 = 93,
    Keypad6 = 94,
    Keypad7 = 95,
    Keypad8 = 96,
    Keypad9 = 97,
    Keypad0 = 98,
    KeypadPeriod = 99,
    LeftControl = 224,  // then Shift, Alt and the logo key, left then right, to 231
    RightGui = 231,
};
}

struct KeyStroke {
    int usage;
    bool num_lock;
    bool alt;                     // either Alt key
    bool right_alt_only = false;  // AltGr on many layouts: it types characters, so letters stay letters
    bool ctrl = false;
    int letter = 0;  // 'a' to 'z' when the layout puts that letter on the key, else 0
};

enum KeyAction {
    KeyNoBytes,           // the character, if any, arrives as text
    KeyBytes,             // bytes[0 .. count) are the key's bytes; any text the key also typed is not
                          // the game's
    KeyToggleFullscreen,  // F11 or Alt+Enter: for the window, not the game
    KeyPause              // everything stops until the next key
};

struct KeyBytesOut {
    unsigned char bytes[2];
    int count;
};

KeyAction translate_key(const KeyStroke& press, KeyBytesOut* out);

// Shift, Ctrl, Alt, the logo keys and the lock keys: keys held with others
// or locking a state, which give no bytes and end no pause.
bool is_modifier_key(int usage);

// Keeps the ASCII characters of a UTF-8 text; returns how many were written.
int translate_text(const char* utf8, unsigned char* out, int capacity);

// The PC scan code of a letter key ('a' to 'z'), which Alt with it gives
// after a 0; 0 for anything else.
int letter_scan_code(int letter);

}  // namespace platform
