// Browser key events to the game's key bytes: the same bytes as the window
// gives for the same keys, and which keys the browser keeps.
#include <gtest/gtest.h>

#include <string>

#include "platform/web/keys.h"

namespace {

using platform::KeyAction;
using platform::WebKeyEvent;

struct Case {
    const char* key;
    const char* code;
    bool ctrl, alt, meta;
    KeyAction action;
    std::string bytes;
    bool browser_keeps;
};

TEST(WebKeys, GiveTheWindowsBytesAndLeaveTheBrowsersShortcuts) {
    const Case cases[] = {
        // Keys without a character: 0 and the PC scan code, whatever the layout.
        {"ArrowUp", "ArrowUp", false, false, false, platform::KeyBytes, std::string("\0H", 2), false},
        {"ArrowDown", "ArrowDown", false, false, false, platform::KeyBytes, std::string("\0P", 2), false},
        {"ArrowLeft", "ArrowLeft", false, true, false, platform::KeyBytes, std::string("\0K", 2), false},
        {"Enter", "Enter", false, false, false, platform::KeyBytes, "\r", false},
        {"Enter", "NumpadEnter", false, false, false, platform::KeyBytes, "\r", false},
        {"Backspace", "Backspace", false, false, false, platform::KeyBytes, "\b", false},
        {"Escape", "Escape", false, false, false, platform::KeyBytes, "\x1b", false},
        {"F1", "F1", false, false, false, platform::KeyBytes, std::string("\0;", 2), true},
        {"F12", "F12", false, false, false, platform::KeyBytes, std::string("\0\x86", 2), true},
        // F3 opens the best results rather than the browser's search.
        {"F3", "F3", false, false, false, platform::KeyBytes, std::string("\0=", 2), false},
        // Characters come from the key's text, so layouts and Shift work.
        {"x", "KeyX", false, false, false, platform::KeyBytes, "x", false},
        {"X", "KeyX", false, false, false, platform::KeyBytes, "X", false},
        {"q", "KeyA", false, false, false, platform::KeyBytes, "q", false},
        {" ", "Space", false, false, false, platform::KeyBytes, " ", false},
        {"\\", "Backslash", false, false, false, platform::KeyBytes, "\\", false},
        {"1", "Digit1", false, false, false, platform::KeyBytes, "1", false},
        {"@", "KeyQ", true, true, false, platform::KeyBytes, "@", false},  // AltGr reported as Ctrl+Alt
        // The keypad: digits with Num Lock on, the PC codes without.
        {"4", "Numpad4", false, false, false, platform::KeyBytes, "4", false},
        {"ArrowLeft", "Numpad4", false, false, false, platform::KeyBytes, std::string("\0K", 2), false},
        {"Clear", "Numpad5", false, false, false, platform::KeyNoBytes, "", true},
        // Nothing for characters beyond ASCII, dead keys and bare modifiers.
        {"\xc3\xa9", "Digit2", false, false, false, platform::KeyNoBytes, "", true},
        {"Dead", "BracketLeft", false, false, false, platform::KeyNoBytes, "", true},
        {"Shift", "ShiftLeft", false, false, false, platform::KeyNoBytes, "", true},
        // Shortcuts stay the browser's and type nothing.
        {"r", "KeyR", true, false, false, platform::KeyNoBytes, "", true},
        {"w", "KeyW", false, false, true, platform::KeyNoBytes, "", true},
        // Alt+Enter and F11 toggle fullscreen, as in the window.
        {"Enter", "Enter", false, true, false, platform::KeyToggleFullscreen, "", false},
        {"F11", "F11", false, false, false, platform::KeyToggleFullscreen, "", false},
        // Pause halts the game, as in the window.
        {"Pause", "Pause", false, false, false, platform::KeyPause, "", false},
    };
    for (const Case& c : cases) {
        const WebKeyEvent press = {c.key, c.code, c.ctrl, c.alt, c.meta};
        platform::KeyBytesOut out;
        const KeyAction action = platform::translate_web_key(press, &out);
        const std::string bytes =
            action == platform::KeyBytes ? std::string(reinterpret_cast<const char*>(out.bytes), out.count) : "";
        EXPECT_EQ(action, c.action) << c.key << " " << c.code;
        EXPECT_EQ(bytes, c.bytes) << c.key << " " << c.code;
        EXPECT_EQ(platform::browser_keeps_key(press, action), c.browser_keeps) << c.key << " " << c.code;
    }
}

TEST(WebKeys, KeyPlacesNameTheirUsages) {
    EXPECT_EQ(platform::usage_of_code("KeyA"), platform::hid::A);
    EXPECT_EQ(platform::usage_of_code("KeyZ"), platform::hid::Z);
    EXPECT_EQ(platform::usage_of_code("Digit1"), platform::hid::Num1);
    EXPECT_EQ(platform::usage_of_code("Digit0"), platform::hid::Num0);
    EXPECT_EQ(platform::usage_of_code("F10"), platform::hid::F10);
    EXPECT_EQ(platform::usage_of_code("Numpad9"), platform::hid::Keypad9);
    EXPECT_EQ(platform::usage_of_code("Numpad0"), platform::hid::Keypad0);
    EXPECT_EQ(platform::usage_of_code("NumpadDecimal"), platform::hid::KeypadPeriod);
    // Modifiers and locks, so that they end no pause.
    for (const char* modifier : {"ShiftLeft", "ShiftRight", "ControlLeft", "AltRight", "MetaLeft", "OSRight",
                                 "CapsLock", "NumLock", "ScrollLock"}) {
        EXPECT_TRUE(platform::is_modifier_key(platform::usage_of_code(modifier))) << modifier;
    }
    for (const char* unknown : {"", "Key", "KeyAB", "Keya", "F0", "F13", "F1x", "Digit10", "Numpad10", "Lang1"}) {
        EXPECT_EQ(platform::usage_of_code(unknown), 0) << unknown;
    }
}

}  // namespace
