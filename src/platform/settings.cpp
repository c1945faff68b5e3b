/*
 * Turns the player's settings into text and back, with a plain number for each setting as the
 * pivot. A name is looked up to get its number, and the number selects the field of Settings to
 * read or write, so the order of the numbers is also the order of the lines written out. Reading a
 * file goes line by line through set_setting into a copy, which replaces the caller's settings
 * only after the finished key maps are checked for clashes. The key functions at the end translate
 * one key between its code, its bytes, its name and its label. Nothing is remembered here between
 * calls: the caller owns the Settings.
 */
#include "settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "keymap.h"

namespace platform {

namespace {

// Indexed by KeyCommand, so the order must follow that enum.
const char* const CommandNames[KeyCommandCount] = {
    "left", "right", "down", "clockwise", "anticlockwise", "drop", "end_game",
};

// The setting numbers. All seven commands of the lone player come first (0 to 6), then six each
// for Player 1 (7 to 12) and Player 2 (13 to 18), because their key to end the game is a single
// setting, 19. Key settings must stay below RepeatDelay, since the loops over keys stop at
// FriendEndGame.
enum {
    FirstPlayer1 = KeyCommandCount,
    FirstPlayer2 = FirstPlayer1 + KeyEndGame,
    FriendEndGame = FirstPlayer2 + KeyEndGame,
    RepeatDelay,
    RepeatRate,
    Sound,
    Vibration,
    Fullscreen,
    Scale,
    Count
};

// Indexed by setting number less RepeatDelay, so a setting added to the enum needs its name at the
// same place here.
const char* const OtherNames[] = {"repeat.delay", "repeat.rate", "sound", "vibration", "fullscreen", "scale"};

enum { Up = ExtendedKey + 72, Down = ExtendedKey + 80, Left = ExtendedKey + 75, Right = ExtendedKey + 77 };

// One key that has a name of its own: its bytes, its name in a settings
// file and its label on the screen.
struct NamedKey {
    unsigned char first, second;  // second is the scan code when first is 0
    const char* name;
    const char* label;
};

// Searched before the general rules in both directions, so code 8 is written as backspace and not
// as ctrl+h. Names must be unique, as parse_key takes the first that matches.
const NamedKey NamedKeys[] = {
    {8, 0, "backspace", "Backspace"}, {9, 0, "tab", "Tab"},          {13, 0, "enter", "Enter"},
    {27, 0, "escape", "Escape"},      {32, 0, "space", "Space"},     {0, 72, "up", "Up arrow"},
    {0, 80, "down", "Down arrow"},    {0, 75, "left", "Left arrow"}, {0, 77, "right", "Right arrow"},
    {0, 71, "home", "Home"},          {0, 79, "end", "End"},         {0, 73, "pageup", "Page Up"},
    {0, 81, "pagedown", "Page Down"}, {0, 82, "insert", "Insert"},   {0, 83, "delete", "Delete"},
    {0, 134, "f12", "F12"},
};

// Both must end together, so that "on" does not match "one".
bool same_text_ignoring_case(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; i++) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == 0;
}

// A whole number in plain decimal digits, at most four of them.
bool read_number(const std::string& text, int* n) {
    // Four digits at most keep atoi far from overflow; a sign, a space or an empty text is
    // refused.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    *n = std::atoi(text.c_str());
    return true;
}

// "auto" for 0, or a number from least to most.
bool read_auto_or_number(const std::string& text, int least, int most, int* n) {
    if (same_text_ignoring_case(text, "auto")) {
        *n = 0;
        return true;
    }
    // Every caller's least is above 0, so a typed "0" is refused and a stored 0 can only mean
    // auto. On failure *n keeps its old value.
    int value = 0;
    if (!read_number(text, &value) || value < least || value > most) {
        return false;
    }
    *n = value;
    return true;
}

bool read_on_off(const std::string& text, bool* on) {
    if (same_text_ignoring_case(text, "on")) {
        *on = true;
        return true;
    }
    if (same_text_ignoring_case(text, "off")) {
        *on = false;
        return true;
    }
    return false;
}

// Writes what read_auto_or_number reads back.
std::string auto_or_number(int n) { return n == 0 ? "auto" : std::to_string(n); }

const char* on_off(bool on) { return on ? "on" : "off"; }

// The key settings by number: which side and command they hold.
void key_of_setting(int index, KeySide* side, KeyCommand* command) {
    // The index must be a key setting, 0 to FriendEndGame: anything higher would come out as the
    // friend map's end key. For example 15 is past FirstPlayer2 (13) by 2, which is Player 2's
    // KeyDown.
    if (index < FirstPlayer1) {
        *side = SideAlone;
        *command = static_cast<KeyCommand>(index);
    } else if (index < FirstPlayer2) {
        *side = SidePlayer1;
        *command = static_cast<KeyCommand>(index - FirstPlayer1);
    } else if (index < FriendEndGame) {
        *side = SidePlayer2;
        *command = static_cast<KeyCommand>(index - FirstPlayer2);
    } else {
        *side = SidePlayer1;
        *command = KeyEndGame;
    }
}

// Player 1 and Player 2 count as one map, since both play at the same keyboard.
bool same_map(KeySide a, KeySide b) { return (a == SideAlone) == (b == SideAlone); }

// Shown when parse_key refuses a value, so the two must change together.
const char KeysAllowed[] =
    "a key: one character, or space, enter, escape, backspace, tab, up, down, left, right, home, end, pageup, "
    "pagedown, insert, delete, f1 to f10, f12, ctrl+a to ctrl+z, alt+a to alt+z, alt+0 to alt+9";

}  // namespace

// No two keys within a map may share a last byte here: a settings file is read over these, and
// parse_settings would then refuse even an empty one.
Settings default_settings() {
    Settings s;
    const int alone[KeyCommandCount] = {Left, Right, Down, 'x', Up, ' ', 'q'};
    const int player1[KeyCommandCount] = {'a', 'd', 's', '1', 'w', 'x', 'q'};
    const int player2[KeyCommandCount] = {Left, Right, Down, '\\', Up, ' ', 'q'};
    for (int c = 0; c < KeyCommandCount; c++) {
        s.keys[SideAlone][c] = alone[c];
        s.keys[SidePlayer1][c] = player1[c];
        s.keys[SidePlayer2][c] = player2[c];
    }
    s.repeat_delay_ms = 0;
    s.repeat_rate = 0;
    s.sound = false;
    s.vibration = false;
    s.fullscreen = false;
    s.scale = 0;
    return s;
}

// Compares the settings as text, one by one, so a new setting is covered once setting_value knows
// it. Player 2's copy of the end key has no setting of its own and is not looked at.
bool same_settings(const Settings& a, const Settings& b) {
    for (int i = 0; i < Count; i++) {
        if (setting_value(a, i) != setting_value(b, i)) {
            return false;
        }
    }
    return true;
}

int setting_count() { return Count; }

std::string setting_name(int index) {
    if (index < 0 || index >= Count) {
        return "";
    }
    if (index >= RepeatDelay) {
        return OtherNames[index - RepeatDelay];
    }
    if (index == FriendEndGame) {
        return "friend.end_game";
    }
    KeySide side;
    KeyCommand command;
    key_of_setting(index, &side, &command);
    const char* const sides[KeySideCount] = {"alone.", "player1.", "player2."};
    return std::string(sides[side]) + CommandNames[command];
}

// The match is exact, letter case included, unlike that of words such as "on" or "Enter" in
// values.
int setting_index(const std::string& name) {
    for (int i = 0; i < Count; i++) {
        if (name == setting_name(i)) {
            return i;
        }
    }
    return -1;
}

// The inverse of key_of_setting. Either player's KeyEndGame gives the one shared setting; Player
// 2's KeyDrop gives 13 + 5 = 18.
int key_setting(KeySide side, KeyCommand command) {
    if (command == KeyEndGame && side != SideAlone) {
        return FriendEndGame;
    }
    const int first[KeySideCount] = {0, FirstPlayer1, FirstPlayer2};
    return first[side] + command;
}

std::string setting_value(const Settings& s, int index) {
    switch (index) {
        case RepeatDelay:
            return auto_or_number(s.repeat_delay_ms);
        case RepeatRate:
            return auto_or_number(s.repeat_rate);
        case Sound:
            return on_off(s.sound);
        case Vibration:
            return on_off(s.vibration);
        case Fullscreen:
            return on_off(s.fullscreen);
        case Scale:
            return auto_or_number(s.scale);
        default:
            break;
    }
    // Checked only after the switch, because key_of_setting accepts any number without complaint.
    if (index < 0 || index >= Count) {
        return "";
    }
    KeySide side;
    KeyCommand command;
    key_of_setting(index, &side, &command);
    return key_name(s.keys[side][command]);
}

// *why is filled in even on success, so only the result tells whether the value was taken. A
// refused value leaves *s as it was. The ranges spelled out in the messages must agree with the
// limits in settings.h.
bool set_setting(Settings* s, int index, const std::string& value, std::string* why) {
    bool ok = false;
    switch (index) {
        case RepeatDelay:
            ok = read_auto_or_number(value, RepeatDelayLeast, RepeatDelayMost, &s->repeat_delay_ms);
            *why = "auto (the desktop's), or milliseconds from 100 to 1000";
            return ok;
        case RepeatRate:
            ok = read_auto_or_number(value, RepeatRateLeast, RepeatRateMost, &s->repeat_rate);
            *why = "auto (the desktop's), or repeats a second from 2 to 60";
            return ok;
        case Sound:
            ok = read_on_off(value, &s->sound);
            break;
        case Vibration:
            ok = read_on_off(value, &s->vibration);
            break;
        case Fullscreen:
            ok = read_on_off(value, &s->fullscreen);
            break;
        case Scale:
            ok = read_auto_or_number(value, 1, ScaleMost, &s->scale);
            *why = "auto (the largest that fits), or a whole number from 1 to 16";
            return ok;
        default: {
            if (index < 0 || index >= Count) {
                *why = "no such setting";
                return false;
            }
            // Parsed into a local first, so a bad name never reaches the key map.
            int key = 0;
            *why = KeysAllowed;
            if (!parse_key(value, &key)) {
                return false;
            }
            KeySide side;
            KeyCommand command;
            key_of_setting(index, &side, &command);
            s->keys[side][command] = key;
            // The shared end key is stored under both players; this keeps Player 2's copy equal to
            // Player 1's, the one that setting_value reads.
            if (command == KeyEndGame && side != SideAlone) {
                s->keys[SidePlayer2][KeyEndGame] = key;
            }
            return true;
        }
    }
    *why = "on or off";
    return ok;
}

// Goes through the key settings in order and reports the first that clashes; the outputs are
// written only then.
bool key_taken(const Settings& s, KeySide side, KeyCommand except, int key, KeySide* by_side, KeyCommand* by_command) {
    const int except_setting = key_setting(side, except);
    for (int i = 0; i < FriendEndGame + 1; i++) {
        KeySide other_side;
        KeyCommand other;
        key_of_setting(i, &other_side, &other);
        // Skipping by setting number, not by side and command, also keeps the shared end key from
        // clashing with itself when asked about for Player 2.
        if (i == except_setting || !same_map(side, other_side)) {
            continue;
        }
        // Only the last byte counts: the left arrow is 0x100 + 75 and capital K is 75, so the two
        // clash.
        if (matched_byte(s.keys[other_side][other]) == matched_byte(key)) {
            *by_side = other_side;
            *by_command = other;
            return true;
        }
    }
    return false;
}

bool key_clash(const Settings& s, std::string* why) {
    for (int i = 0; i <= FriendEndGame; i++) {
        KeySide side;
        KeyCommand command;
        key_of_setting(i, &side, &command);
        KeySide by_side;
        KeyCommand by;
        // key_taken answers with a side and command, which key_setting turns back into a number
        // for the name.
        if (key_taken(s, side, command, s.keys[side][command], &by_side, &by)) {
            *why = setting_name(i) + " and " + setting_name(key_setting(by_side, by)) +
                   " have the same key; each command of a map needs one of its own";
            return true;
        }
    }
    return false;
}

// The result reads back through parse_settings: a space is written as "space", so trimming cannot
// lose it.
std::string format_settings(const Settings& s) {
    std::string text;
    for (int i = 0; i < Count; i++) {
        text += setting_name(i) + " = " + setting_value(s, i) + "\n";
    }
    return text;
}

// A carriage return is dropped only at the end, where files with CRLF line ends have one.
static std::string trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) {
        a++;
    }
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r')) {
        b--;
    }
    return text.substr(a, b - a);
}

bool parse_settings(const std::string& text, Settings* s, int* line, std::string* why) {
    // Work on a copy, so that a failure at a late line leaves none of the earlier ones applied.
    Settings read = *s;
    size_t at = 0;
    *line = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string whole = text.substr(at, end - at);
        // Steps over the newline; after a last line without one this lands past the end, which
        // also stops the loop.
        at = end + 1;
        ++*line;
        // Comment lines are checked too, so an accented letter after # fails the whole file.
        for (char c : whole) {
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7f ||
                static_cast<unsigned char>(c) >= 0x80) {
                *why = "it holds bytes that are not text";
                return false;
            }
        }
        const std::string content = trimmed(whole);
        if (content.empty() || content[0] == '#') {
            continue;
        }
        // The first equals sign divides the line, so "alone.drop = =" gives the key "=".
        const size_t equals = content.find('=');
        if (equals == std::string::npos) {
            *why = "it is not 'name = value'";
            return false;
        }
        const std::string name = trimmed(content.substr(0, equals));
        const std::string value = trimmed(content.substr(equals + 1));
        const int index = setting_index(name);
        if (index < 0) {
            *why = "there is no setting '" + name + "'";
            return false;
        }
        std::string allowed;
        // A setting named twice keeps its last value.
        if (!set_setting(&read, index, value, &allowed)) {
            *why = name + " is '" + value + "', not " + allowed;
            return false;
        }
    }
    if (key_clash(read, why)) {
        *line = 0;
        return false;
    }
    *s = read;
    return true;
}

std::string key_bytes(int key) {
    if (key >= ExtendedKey) {
        return std::string(1, '\0') + static_cast<char>(key - ExtendedKey);
    }
    return std::string(1, static_cast<char>(key));
}

int key_of_bytes(const std::string& bytes) {
    if (bytes.size() == 1 && bytes[0] != 0) {
        // Through unsigned char, so that bytes from 128 up do not turn negative.
        return static_cast<unsigned char>(bytes[0]);
    }
    if (bytes.size() == 2 && bytes[0] == 0 && bytes[1] != 0) {
        return ExtendedKey + static_cast<unsigned char>(bytes[1]);
    }
    return 0;
}

// The exact name matters, since it is what the settings file holds and parse_key must read back.
// The order of the tests decides between names: the table first, then printable characters, then
// ctrl with a letter.
std::string key_name(int key) {
    if (key > 0 && key < ExtendedKey) {
        for (const NamedKey& k : NamedKeys) {
            if (k.first != 0 && k.first == key) {
                return k.name;
            }
        }
        if (key > 32 && key < 127) {
            return std::string(1, static_cast<char>(key));
        }
        if (key >= 1 && key <= 26) {
            return std::string("ctrl+") + static_cast<char>('a' + key - 1);
        }
        return "";
    }
    // Zero and negative keys also get here and come out as a scan code below 1, so they have no
    // name.
    const int scan = key - ExtendedKey;
    if (scan <= 0 || scan > 255) {
        return "";
    }
    for (const NamedKey& k : NamedKeys) {
        if (k.first == 0 && k.second == scan) {
            return k.name;
        }
    }
    if (scan >= 59 && scan <= 68) {
        return "f" + std::to_string(scan - 58);
    }
    // The digits run 1 to 9 and then 0: scan code 120 gives 1, and 129 gives 10 % 10 = 0.
    if (scan >= 120 && scan <= 129) {
        return "alt+" + std::to_string((scan - 119) % 10);
    }
    for (int letter = 'a'; letter <= 'z'; letter++) {
        if (letter_scan_code(letter) == scan) {
            return std::string("alt+") + static_cast<char>(letter);
        }
    }
    return "";
}

std::string key_label(int key) {
    const std::string name = key_name(key);
    // A single character stays as it is, since "x" and "X" are different keys.
    if (name.size() <= 1) {
        return name;
    }
    for (const NamedKey& k : NamedKeys) {
        if (name == k.name) {
            return k.label;
        }
    }
    // f5, ctrl+a, alt+x
    std::string label = name;
    label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    const size_t plus = label.find('+');
    if (plus != std::string::npos && plus + 1 < label.size()) {
        label[plus + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[plus + 1])));
    }
    return label;
}

bool parse_key(const std::string& name, int* key) {
    // One character stands for itself with its case kept, so "f" is the letter and not the start
    // of a function key. Space and control characters are taken only by name.
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (c <= 32 || c >= 127) {
            return false;
        }
        *key = c;
        return true;
    }
    for (const NamedKey& k : NamedKeys) {
        if (same_text_ignoring_case(name, k.name)) {
            *key = k.first != 0 ? k.first : ExtendedKey + k.second;
            return true;
        }
    }
    std::string lower;
    for (char c : name) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    int f = 0;
    // The test for '0' refuses "f05", which read_number alone would take as 5. F5 becomes scan
    // code 58 + 5 = 63; F12 was already found in the table.
    if (lower[0] == 'f' && lower[1] != '0' && read_number(lower.substr(1), &f) && f >= 1 && f <= 10) {
        *key = ExtendedKey + 58 + f;
        return true;
    }
    const char c = lower.back();
    // Ctrl+H, Ctrl+I and Ctrl+M give what Backspace, Tab and Enter give.
    if (lower.size() == 6 && lower.compare(0, 5, "ctrl+") == 0 && c >= 'a' && c <= 'z') {
        *key = c - 'a' + 1;
        return true;
    }
    if (lower.size() == 5 && lower.compare(0, 4, "alt+") == 0) {
        if (c >= 'a' && c <= 'z') {
            *key = ExtendedKey + letter_scan_code(c);
            return true;
        }
        if (c >= '0' && c <= '9') {
            *key = ExtendedKey + (c == '0' ? 129 : 120 + (c - '1'));
            return true;
        }
    }
    return false;
}

RepeatTiming repeat_timing(const Settings& s, const RepeatTiming& desktop) {
    RepeatTiming t = desktop;
    if (s.repeat_delay_ms > 0) {
        t.delay_ms = s.repeat_delay_ms;
    }
    if (s.repeat_rate > 0) {
        // Rounds to the nearest millisecond: 60 a second gives 1030 / 60 = 17, where plain
        // division would give 16. The test above keeps a rate of 0 from dividing.
        t.interval_ms = (1000 + s.repeat_rate / 2) / s.repeat_rate;
    }
    return t;
}

}  // namespace platform
