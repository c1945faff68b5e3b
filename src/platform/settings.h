// The player's settings: a key of their own for every command of the games,
// the key repeat's timing, sound, vibration (the page's on-screen controls)
// and the window's fullscreen and scale. The defaults are the game as it
// came. They are remembered as `name = value` lines (brixel-ai(6)), and both
// faces keep them through the same code here.
#pragma once

#include <string>

namespace platform {

// What a player's keys are for, in the order the settings list them.
enum KeyCommand { KeyLeft, KeyRight, KeyDown, KeyClockwise, KeyAnticlockwise, KeyDrop, KeyEndGame, KeyCommandCount };

// Whose keys: the one human (alone, and against the computer), then the two
// players against a friend. The two players form one map and share its one
// key to end the game, kept as Player 1's (Player 2's is the same).
enum KeySide { SideAlone, SidePlayer1, SidePlayer2, KeySideCount };

// A key is what it gives (keyboard.h): a character's code, or ExtendedKey
// plus the PC scan code of a key that gives 0 and then that. A command takes
// the byte that equals the key's last one, as the game matches every key
// byte, so that capital K is the left arrow.
enum { ExtendedKey = 0x100 };
inline int matched_byte(int key) { return key & 0xFF; }
// The key's bytes as the keyboard gives them, and back (0: bytes that are
// no one key).
std::string key_bytes(int key);
int key_of_bytes(const std::string& bytes);

// Plain values, which the platform keeps with the rest of its state.
struct Settings {
    int keys[KeySideCount][KeyCommandCount];
    int repeat_delay_ms;  // 0: the desktop's
    int repeat_rate;      // repeats a second; 0: the desktop's
    bool sound;
    bool vibration;
    bool fullscreen;
    int scale;  // 0: the largest whole multiple of 640 x 480 that fits
};

enum {
    RepeatDelayLeast = 100,
    RepeatDelayMost = 1000,
    RepeatRateLeast = 2,
    RepeatRateMost = 60,
    ScaleMost = 16,
};

Settings default_settings();
bool same_settings(const Settings& a, const Settings& b);

// The settings by number, in the order a settings file lists them.
int setting_count();
std::string setting_name(int index);
// -1 for a name that is none.
int setting_index(const std::string& name);
std::string setting_value(const Settings& s, int index);
// Sets one from its text; false with *why saying what it allows. Keys are
// not checked against each other here (key_clash).
bool set_setting(Settings* s, int index, const std::string& value, std::string* why);
// The setting that holds a command's key.
int key_setting(KeySide side, KeyCommand command);

// Whether two commands of one map take the same byte; then *why says which,
// by setting name.
bool key_clash(const Settings& s, std::string* why);
// The command of side's map (alone; or either player against a friend,
// whose map is one) that already takes the byte that key gives, other than
// `except`: the side and command, or false.
bool key_taken(const Settings& s, KeySide side, KeyCommand except, int key, KeySide* by_side, KeyCommand* by_command);

// `name = value` lines, every setting in order.
std::string format_settings(const Settings& s);
// Reads a settings file's text over the defaults: lines of `name = value`,
// blank lines and lines starting with #. False at the first line it cannot
// read (its number in *line, what is wrong in *why), s then untouched.
bool parse_settings(const std::string& text, Settings* s, int* line, std::string* why);

// A key's name in a settings file ("left", "space", "x", "f5", "ctrl+a"),
// "" for one the game cannot be given as a key of a command.
std::string key_name(int key);
// The same key for the screen ("Left arrow", "Space", "x", "F5", "Ctrl+A").
std::string key_label(int key);
// The named key; false for a name that is none.
bool parse_key(const std::string& name, int* key);

// The key repeat the faces use: the settings' own, or where they leave it
// to the desktop, the desktop's as the face learnt it.
struct RepeatTiming {
    int delay_ms;
    int interval_ms;
};
RepeatTiming repeat_timing(const Settings& s, const RepeatTiming& desktop);

// What game code asks and tells of the settings.
const Settings& current_settings();
// The key repeat the face uses when the settings leave it to the desktop.
RepeatTiming desktop_repeat();
// Makes now the settings: the face follows at once, and each setting that
// differs from before is remembered, over what the settings file holds by
// then (another copy of the game may have changed others). False when they
// could not be remembered: *note says why, and they hold for this run. A
// damaged settings file is kept aside first, which *note also says.
bool change_settings(const Settings& now, std::string* note);

}  // namespace platform
