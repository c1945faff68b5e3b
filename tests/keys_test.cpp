// Window key events to the game's key bytes, and the key byte queue.
#include <gtest/gtest.h>

#include <string>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"

namespace {

using platform::KeyStroke;
namespace hid = platform::hid;

// The result is built from the pointer and out.count, so a leading zero byte stays in it; building
// it from the pointer alone would stop at that zero and make every arrow key look empty. The
// action is copied out just for callers that pass a place for it.
std::string bytes_of(const KeyStroke& press, platform::KeyAction* action = nullptr) {
    platform::KeyBytesOut out;
    const platform::KeyAction a = platform::translate_key(press, &out);
    if (action != nullptr)
        *action = a;
    return std::string(reinterpret_cast<const char*>(out.bytes), out.count);
}

// Takes the length from the count that translate_text returns, as nothing here relies on a closing
// zero in the buffer. The 32 bytes are ample for the short strings below.
std::string text_bytes(const char* utf8) {
    unsigned char out[32];
    const int n = platform::translate_text(utf8, out, sizeof(out));
    return std::string(reinterpret_cast<const char*>(out), n);
}

TEST(KeyMap, KeysWithoutACharacterGiveZeroAndTheirScanCode) {
    // Bytes that begin with zero need the string constructor with a length: std::string("\0H")
    // would be empty, while std::string("\0H", 2) holds 0 and 72. An empty string in this table
    // means that the key press itself gives nothing.
    struct Case {
        int usage;
        bool num_lock;
        std::string bytes;
    } cases[] = {
        {hid::Up, false, std::string("\0H", 2)},
        {hid::Down, false, std::string("\0P", 2)},
        {hid::Left, false, std::string("\0K", 2)},
        {hid::Right, false, std::string("\0M", 2)},
        {hid::Home, false, std::string("\0G", 2)},
        {hid::End, false, std::string("\0O", 2)},
        {hid::PageUp, false, std::string("\0I", 2)},
        {hid::PageDown, false, std::string("\0Q", 2)},
        {hid::Insert, false, std::string("\0R", 2)},
        {hid::Delete, false, std::string("\0S", 2)},
        {hid::F1, false, std::string("\0;", 2)},
        {hid::F10, false, std::string("\0D", 2)},
        {hid::Keypad8, false, std::string("\0H", 2)},
        {hid::Keypad2, false, std::string("\0P", 2)},
        {hid::Keypad4, false, std::string("\0K", 2)},
        {hid::Keypad6, false, std::string("\0M", 2)},
        {hid::Keypad8, true, ""},  // with Num Lock the digit arrives as text
        {hid::Keypad5, false, ""},
        {hid::Return, false, "\r"},
        {hid::KeypadEnter, false, "\r"},
        {hid::Escape, false, "\x1b"},
        {hid::Backspace, false, "\b"},
        {hid::Tab, false, "\t"},
        {hid::A, false, ""},  // letters arrive as text
        {hid::Space, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(KeyStroke{c.usage, c.num_lock, false}), c.bytes) << "usage " << c.usage;
    }
}

// Alt+Q must not leave the menu, nor Alt+X turn a piece.
TEST(KeyMap, AltAndCtrlGiveThePcBytes) {
    // usage is the key's place on the keyboard and letter is what the layout types there, 0 for a
    // key without a letter. The two differ in the AZERTY rows: the key in Q's place typing a gives
    // 0, 16 with Alt, which goes by place, but 1 with Ctrl, which goes by letter. Ctrl gives the
    // letter's number in the alphabet, so m, the 13th, gives 13, the same byte as Enter.
    struct Case {
        int usage;
        int letter;
        bool alt, right_alt_only, ctrl;
        std::string bytes;
    } cases[] = {
        {hid::A + ('q' - 'a'), 'q', true, false, false, std::string("\0\x10", 2)},  // Alt+Q: 0, 16
        {hid::A + ('x' - 'a'), 'x', true, false, false, std::string("\0\x2d", 2)},  // Alt+X: 0, 45
        {hid::A, 'a', true, false, false, std::string("\0\x1e", 2)},
        {hid::Z, 'z', true, false, false, std::string("\0\x2c", 2)},
        {hid::A + ('m' - 'a'), 'm', true, false, false, std::string("\0\x32", 2)},
        {hid::Num1, 0, true, false, false, std::string("\0\x78", 2)},      // Alt+1: 0, 120
        {hid::Num0 - 1, 0, true, false, false, std::string("\0\x80", 2)},  // Alt+9: 0, 128
        {hid::Num0, 0, true, false, false, std::string("\0\x81", 2)},      // Alt+0: 0, 129
        // The Alt scan code follows the key's place, as the PC's did: the
        // key where a US keyboard has Q, though an AZERTY layout types a.
        {hid::A + ('q' - 'a'), 'a', true, false, false, std::string("\0\x10", 2)},
        {hid::A + ('m' - 'a'), 'm', false, false, true, "\r"},  // Ctrl+M: 13
        {hid::A + ('h' - 'a'), 'h', false, false, true, "\b"},  // Ctrl+H: 8
        {hid::A, 'a', false, false, true, "\x01"},
        {hid::Z, 'z', false, false, true, "\x1a"},
        // Ctrl follows the layout's letter: Ctrl+A on AZERTY is the key a US
        // keyboard calls Q.
        {hid::A + ('q' - 'a'), 'a', false, false, true, "\x01"},
        {hid::Num1, 0, false, false, true, ""},  // Ctrl with a digit: its text, as without Ctrl
        {hid::Space, 0, true, false, false, ""},
        {hid::A + ('q' - 'a'), 'q', true, true, false, ""},  // AltGr+Q types a character (@ on German)
        {hid::Up, 0, true, false, false, std::string("\0H", 2)},
        {hid::Escape, 0, false, false, true, "\x1b"},
    };
    for (const Case& c : cases) {
        // The braces fill usage, Num Lock and Alt in that order; the other fields are set by name
        // so that a row's two Alt flags can't be swapped unnoticed.
        KeyStroke press{c.usage, false, c.alt};
        press.right_alt_only = c.right_alt_only;
        press.ctrl = c.ctrl;
        press.letter = c.letter;
        platform::KeyAction action;
        EXPECT_EQ(bytes_of(press, &action), c.bytes) << "usage " << c.usage << " alt " << c.alt << " ctrl " << c.ctrl;
        // The action is worked out from the bytes, so a key that acts on the window has no place
        // in this table: it gives no bytes either, yet its action is neither of these two. Such
        // keys have their own test below.
        EXPECT_EQ(action, c.bytes.empty() ? platform::KeyNoBytes : platform::KeyBytes) << "usage " << c.usage;
    }
}

TEST(KeyMap, WindowKeysNeverReachTheGame) {
    platform::KeyAction action;
    EXPECT_EQ(bytes_of(KeyStroke{hid::F11, false, false}, &action), "");
    EXPECT_EQ(action, platform::KeyToggleFullscreen);
    EXPECT_EQ(bytes_of(KeyStroke{hid::Return, false, true}, &action), "");
    EXPECT_EQ(action, platform::KeyToggleFullscreen);
    // Right Alt alone is taken as AltGr for Q above and gives no Alt bytes, but with Enter it
    // still switches fullscreen. The check for Alt+Enter must therefore not leave out
    // right_alt_only.
    KeyStroke right_alt_enter{hid::Return, false, true};
    right_alt_enter.right_alt_only = true;
    EXPECT_EQ(bytes_of(right_alt_enter, &action), "");
    EXPECT_EQ(action, platform::KeyToggleFullscreen);
    EXPECT_EQ(bytes_of(KeyStroke{hid::Pause, false, false}, &action), "");
    EXPECT_EQ(action, platform::KeyPause);
}

TEST(KeyMap, TextKeepsAsciiCharactersOnly) {
    EXPECT_EQ(text_bytes("q"), "q");
    EXPECT_EQ(text_bytes("P"), "P");  // a capital P is the down arrow's second byte to the game
    EXPECT_EQ(text_bytes("H"), "H");
    EXPECT_EQ(text_bytes(" "), " ");
    EXPECT_EQ(text_bytes("\\"), "\\");
    EXPECT_EQ(text_bytes("\xc3\xa9"), "");  // e acute
    // The literal is split before b because a hex escape swallows all hex digits that follow it:
    // written in one piece, \xac and b would be read as the single escape \xacb.
    EXPECT_EQ(text_bytes("a\xe2\x82\xac"
                         "b"),
              "ab");  // euro sign between two letters
    // Delete, 127, is below 128 and so plain ASCII, but it is a control code and must be dropped
    // like the bytes above it.
    EXPECT_EQ(text_bytes("\x7f"), "");
}

TEST(KeyQueue, DropsBytesWhenFullAndKeepsOrder) {
    platform::KeyQueue q;
    for (int i = 0; i < platform::KeyQueue::Capacity; i++)
        EXPECT_TRUE(q.push(static_cast<unsigned char>(i)));
    // The refused byte must leave no trace. Had the full queue overwritten or kept the 7, one of
    // the pops below would show it, either in place of an expected byte or instead of the final
    // -1.
    EXPECT_FALSE(q.push(7));
    EXPECT_GE(platform::KeyQueue::Capacity, 256);
    // The capacity may be larger than 256, so the expected value wraps at 256 just as the cast did
    // on the way in: entry 256 comes back as 0. Entry 255 must come back as 255, not as -1, which
    // is kept for the empty queue.
    for (int i = 0; i < platform::KeyQueue::Capacity; i++)
        EXPECT_EQ(q.pop(), i & 0xFF);
    EXPECT_EQ(q.pop(), -1);
}

TEST(Keyboard, KbhitNeverConsumesAndGetchTakesBytesInTurn) {
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    // The length 3 is needed because the string starts with a zero byte. The game sees an arrow as
    // two getch results, 0 and then 72, and kbhit must report 1 between them as well, since the
    // second byte is still waiting.
    twin.keys(std::string("\0Hx", 3));
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 72);
    EXPECT_EQ(getch(), 'x');
    EXPECT_EQ(kbhit(), 0);
    EXPECT_FALSE(twin.ran_dry());
}

}  // namespace
