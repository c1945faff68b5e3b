/*
 * Draws the settings screen and turns key bytes into changes, in one loop: draw everything, wait
 * for a byte, act on it, draw again. The settings stay with the platform: a change copies
 * platform::current_settings(), alters the copy and hands it to Change, and the next Draw reads
 * the current ones afresh. A Screen local to the loop carries the rest from pass to pass: the
 * highlight, the message and whether a new key is awaited. While one is awaited, bytes go to
 * NewKeyByte instead of the navigation switch, and the pads change along with that state.
 */
#include "shell/settings_screen.h"

#include <string>
#include <vector>

#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/settings.h"
#include "shell/padmaps.h"
#include "shell/screens.h"

using platform::KeyCommand;
using platform::KeySide;
using platform::Settings;

namespace {

// AloneX serves twice: as the first column of keys and as the place where the values of the lines
// below are drawn.
enum { LabelX = 50, AloneX = 230, Player1X = 390, Player2X = 510 };
// The seven key rows end at 220. With all eight lines shown, the last stands at 250 + 7 * 20 =
// 390, clear of the help at 425; two more would run into it. A message of 73 letters, 8 pixels
// each, ends at 50 + 584 = 634, inside the 640 pixels.
enum { KeysY = 100, LinesY = 250, Pitch = 20, HelpY = 425, MessageY = 445, MessageWidth = 73 };

// Indexed by KeyCommand, as are the verbs below, so both must keep the order of that enum.
const char* const CommandLabels[platform::KeyCommandCount] = {
    "Move left", "Move right", "Move down", "Turn clockwise", "Turn anticlockwise", "Drop", "End the game",
};
// The same commands worded for the middle of a sentence, as Owner and Confirm use them.
const char* const CommandVerbs[platform::KeyCommandCount] = {
    "move left", "move right", "move down", "turn clockwise", "turn anticlockwise", "drop", "end the game",
};
const char* const SideOwners[platform::KeySideCount] = {"the", "Player 1's", "Player 2's"};
const int ColumnX[platform::KeySideCount] = {AloneX, Player1X, Player2X};

// What a line is, not where it stands: some lines are left out when the face does not offer them,
// so the row comes from the place in Screen::lines.
enum LineKind {
    RepeatDelayLine,
    RepeatRateLine,
    SoundLine,
    VibrationLine,
    FullscreenLine,
    ScaleLine,
    FirstKeysLine,
    LeaveLine
};

// The values Left and Right step through; 0 is auto.
const int DelaySteps[] = {0, 100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 700, 800, 900, 1000};
// Step relies on these tables being in ascending order. With 0 in front, Left from the smallest
// value, here 2, reaches auto.
const int RateSteps[] = {0, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 25, 30, 35, 40, 50, 60};
// Here 0 stands for the largest size that fits; the others multiply 640 x 480.
const int ScaleSteps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Nothing here but the vector and the string has a starting value of its own, so SettingsScreen
// sets the rest before the first Draw.
struct Screen {
    std::vector<LineKind> lines;  // the rows below the keys
    int row;                      // 0 to 6 the keys' rows, then the lines
    // Kept while the highlight is on the lines below, so going back up returns to the same column.
    // Read it through SideAt, which allows for the shared key.
    int column;                   // a KeySide
    bool choosing;                // waiting for the new key
    std::string message;
};

bool OnKeys(const Screen& s) { return s.row < platform::KeyCommandCount; }

// The shared key to end a game against a friend stands in Player 1's column.
KeySide SideAt(const Screen& s) {
    // Only the answer changes, not s.column: going down from Player 2's column to the shared key
    // and up again ends in Player 2's column.
    if (s.row == platform::KeyEndGame && s.column == platform::SidePlayer2) {
        return platform::SidePlayer1;
    }
    return static_cast<KeySide>(s.column);
}

// The switch has no default, so a compiler that checks enum switches can point out a new LineKind
// without a label.
const char* LineLabel(LineKind line) {
    switch (line) {
        case RepeatDelayLine:
            return "Key repeat delay";
        case RepeatRateLine:
            return "Key repeat rate";
        case SoundLine:
            return "Sound";
        case VibrationLine:
            return "Vibration";
        case FullscreenLine:
            return "Fullscreen";
        case ScaleLine:
            return "Window size";
        case FirstKeysLine:
            return "Back to the first keys";
        case LeaveLine:
            return "Back to the menu";
    }
    return "";
}

std::string OnOff(bool on) { return on ? "On" : "Off"; }

// Where the key repeat is left to the desktop, what that gives; the page
// has no desktop to ask.
std::string AutoRepeat(const std::string& value) {
    return "Auto (" + value + (platform::face_offers().window ? ", as the desktop's)" : ")");
}

// Takes the settings as a parameter because ChangeLine words its message from the altered copy
// before that copy is made current.
std::string LineValue(const Settings& settings, LineKind line) {
    const platform::RepeatTiming desktop = platform::desktop_repeat();
    switch (line) {
        case RepeatDelayLine:
            if (settings.repeat_delay_ms == 0) {
                return AutoRepeat(std::to_string(desktop.delay_ms) + " ms");
            }
            return std::to_string(settings.repeat_delay_ms) + " ms";
        case RepeatRateLine:
            if (settings.repeat_rate == 0) {
                // Rounds to the nearest whole rate: 35 ms gives (1000 + 17) / 35 = 29, where plain
                // division would give 28. An interval of 0 shows as 0 rather than dividing by it.
                const int rate = desktop.interval_ms > 0 ? (1000 + desktop.interval_ms / 2) / desktop.interval_ms : 0;
                return AutoRepeat(std::to_string(rate) + " a second");
            }
            return std::to_string(settings.repeat_rate) + " a second";
        case SoundLine:
            return OnOff(settings.sound);
        case VibrationLine:
            return OnOff(settings.vibration) + " (as the controls on the screen are pressed)";
        case FullscreenLine:
            return OnOff(settings.fullscreen) + " (F11 too)";
        case ScaleLine:
            if (settings.scale == 0) {
                return "The largest that fits";
            }
            return std::to_string(640 * settings.scale) + " x " + std::to_string(480 * settings.scale);
        // The two lines that only act when confirmed have no value to show.
        default:
            return "";
    }
}

// Up to two lines of at most MessageWidth characters, broken at spaces.
void DrawMessage(const std::string& text) {
    std::string rest = text;
    for (int line = 0; line < 2 && !rest.empty(); line++) {
        std::string part = rest;
        if (part.size() > MessageWidth) {
            // The search starts at index 73, one past the last letter that fits, so a word ending
            // exactly at the width stays whole.
            size_t cut = part.rfind(' ', MessageWidth);
            // With no space to break at, or only a leading one, the text is cut at the full width;
            // a cut at 0 would draw an empty line.
            if (cut == std::string::npos || cut == 0) {
                cut = MessageWidth;
            }
            part = rest.substr(0, cut);
            // Drops the one space at the break so that the second line starts with a letter. Text
            // beyond the second line is not drawn.
            rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
        } else {
            rest.clear();
        }
        outtextxy(LabelX, MessageY + 15 * line, part.c_str());
    }
}

void Draw(const Screen& s) {
    const Settings& settings = platform::current_settings();
    clearviewport();
    setcolor(14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    // Eight letters at size 3 are 8 * 24 = 192 pixels wide, so starting 96 left of the middle
    // centres them.
    outtextxy(getmaxx() / 2 - 96, 20, "Settings");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    setcolor(15);
    outtextxy(AloneX, 62, "Alone, and");
    outtextxy(AloneX, 76, "vs. the computer");
    outtextxy(Player1X, 62, "Against a friend");
    outtextxy(Player1X, 76, "Player 1");
    outtextxy(Player2X, 76, "Player 2");
    for (int c = 0; c < platform::KeyCommandCount; c++) {
        const int y = KeysY + Pitch * c;
        setcolor(15);
        outtextxy(LabelX, y, CommandLabels[c]);
        for (int side = 0; side < platform::KeySideCount; side++) {
            // The shared key is shown once, under Player 1; this cell only says so and is never
            // highlighted.
            if (c == platform::KeyEndGame && side == platform::SidePlayer2) {
                setcolor(15);
                outtextxy(Player2X, y, "(both)");
                continue;
            }
            const bool here = s.row == c && SideAt(s) == side;
            std::string text = platform::key_label(settings.keys[side][c]);
            if (here && s.choosing) {
                text = "press a key";
            }
            // Yellow (14) marks the cell waiting for a key, green (10) the highlighted one, white
            // (15) the others.
            setcolor(here ? (s.choosing ? 14 : 10) : 15);
            outtextxy(ColumnX[side], y, text.c_str());
        }
    }
    for (size_t i = 0; i < s.lines.size(); i++) {
        const int y = LinesY + Pitch * static_cast<int>(i);
        setcolor(s.row == platform::KeyCommandCount + static_cast<int>(i) ? 10 : 15);
        outtextxy(LabelX, y, LineLabel(s.lines[i]));
        outtextxy(AloneX, y, LineValue(settings, s.lines[i]).c_str());
    }
    setcolor(15);
    outtextxy(LabelX, HelpY, "Arrows: choose, change   Enter: a new key   Escape: back to the menu");
    setcolor(14);
    DrawMessage(s.message);
    setcolor(15);
}

// The next step of steps from value in direction (+1, -1); values between
// steps go to the nearest one that way.
int Step(const int* steps, int count, int value, int direction) {
    if (direction > 0) {
        for (int i = 0; i < count; i++) {
            if (steps[i] > value) {
                return steps[i];
            }
        }
        // At the end of the table the value stays as it is, which ChangeLine recognises as no
        // change.
        return value;
    }
    for (int i = count - 1; i >= 0; i--) {
        if (steps[i] < value) {
            return steps[i];
        }
    }
    return value;
}

// Makes now the settings and says what came of it.
void Change(Screen* s, const Settings& now, const std::string& done) {
    std::string note;
    const bool kept = platform::change_settings(now, &note);
    // False means the change was not kept beyond this run; the note then replaces the usual text
    // instead of following it.
    if (!kept) {
        s->message = "For this run only: " + note;
    } else if (!note.empty()) {
        s->message = done + " Note: " + note;
    } else {
        s->message = done;
    }
}

// Left and Right on a line; Enter on a line steps it on too.
void ChangeLine(Screen* s, LineKind line, int direction) {
    Settings now = platform::current_settings();
    switch (line) {
        case RepeatDelayLine:
            now.repeat_delay_ms = Step(DelaySteps, sizeof(DelaySteps) / sizeof(int), now.repeat_delay_ms, direction);
            break;
        case RepeatRateLine:
            now.repeat_rate = Step(RateSteps, sizeof(RateSteps) / sizeof(int), now.repeat_rate, direction);
            break;
        case SoundLine:
            // An on/off line has two states, so either direction flips it.
            now.sound = !now.sound;
            break;
        case VibrationLine:
            now.vibration = !now.vibration;
            break;
        case FullscreenLine:
            now.fullscreen = !now.fullscreen;
            break;
        case ScaleLine: {
            // Up to the largest the desktop holds, where the window knows.
            const int largest = platform::face_offers().largest_scale;
            const int next = Step(ScaleSteps, sizeof(ScaleSteps) / sizeof(int), now.scale, direction);
            // Stops only steps upwards: with a largest of 3, Right from 3 does nothing, but a
            // scale of 5 set earlier can still step down to 4. A largest of 0 sets no limit.
            if (largest > 0 && next > largest && next > now.scale) {
                return;
            }
            now.scale = next;
            break;
        }
        default:
            return;
    }
    // Skips the platform call and keeps the old message when Step had nowhere to go.
    if (!platform::same_settings(now, platform::current_settings())) {
        Change(s, now, std::string(LineLabel(line)) + ": " + LineValue(now, line) + ".");
    }
}

std::string Owner(KeySide side, KeyCommand command) {
    if (side != platform::SideAlone && command == platform::KeyEndGame) {
        return "both players' key to end the game";
    }
    return std::string(SideOwners[side]) + " key to " + CommandVerbs[command];
}

// The key just pressed for the command under the highlight: taken, or
// refused saying why. False while the screen still waits for one.
bool ChooseKey(Screen* s, int key) {
    const KeySide side = SideAt(*s);
    const KeyCommand command = static_cast<KeyCommand>(s->row);
    const Settings& settings = platform::current_settings();
    const std::string label = platform::key_label(key);
    if (label.empty()) {
        s->message = "That key cannot be chosen: it gives the game nothing of its own. Escape keeps " +
                     platform::key_label(settings.keys[side][command]) + ".";
        return false;
    }
    KeySide by_side;
    KeyCommand by;
    // by_side and by have no value until key_taken fills them in, so they are read only inside
    // this branch.
    if (platform::key_taken(settings, side, command, key, &by_side, &by)) {
        const std::string has = platform::key_label(settings.keys[by_side][by]);
        // The key found may be a different one with the same effect; the labels then differ, and
        // the message names both.
        s->message = has == label ? label + " is already " + Owner(by_side, by) + "."
                                  : label + " types what " + has + " does, already " + Owner(by_side, by) + ".";
        s->message += " Press another, or Escape.";
        return false;
    }
    Settings now = settings;
    now.keys[side][command] = key;
    // Both players' entries must stay equal, because the screen shows and edits only Player 1's.
    if (command == platform::KeyEndGame && side != platform::SideAlone) {
        now.keys[platform::SidePlayer1][command] = key;
        now.keys[platform::SidePlayer2][command] = key;
    }
    std::string owner = Owner(side, command);
    owner[0] = static_cast<char>(owner[0] - 'a' + 'A');
    Change(s, now, owner + " is now " + label + ".");
    return true;
}

// A key byte while the screen waits for a new key.
void NewKeyByte(Screen* s, int input) {
    // Tested before ChooseKey, so Escape always cancels and can never become a command's key.
    if (input == 27) {
        s->choosing = false;
        s->message.clear();
        UsePadsForSettings();
        return;
    }
    // An extended key's scan code follows its 0 at once.
    const int key = input == 0 ? platform::ExtendedKey + getch() : input;
    // After a refusal the screen goes on waiting, with the pads for a new key still up and the
    // reason as its message.
    if (ChooseKey(s, key)) {
        s->choosing = false;
        UsePadsForSettings();
    }
}

void Move(Screen* s, int rows, int columns) {
    const int last = platform::KeyCommandCount + static_cast<int>(s->lines.size()) - 1;
    // Stops at the first and last rows instead of wrapping round.
    s->row = s->row + rows < 0 ? 0 : s->row + rows > last ? last : s->row + rows;
    if (!OnKeys(*s) || columns == 0) {
        return;
    }
    // From where the highlight shows: the shared key to end a game against
    // a friend stands in Player 1's column.
    const int column = SideAt(*s) + columns;
    // A step off either side is ignored. On the shared key, Left goes from Player 1's column to
    // the first one, while Right selects Player 2's and the highlight stays where it shows.
    if (column >= 0 && column < platform::KeySideCount) {
        s->column = column;
    }
}

// Enter or Space. False when it leaves the screen.
bool Confirm(Screen* s) {
    if (OnKeys(*s)) {
        // The key is not read here: the flag sends the loop's next byte to NewKeyByte.
        s->choosing = true;
        s->message = "Press the new key to " + std::string(CommandVerbs[s->row]) + "; Escape keeps " +
                     platform::key_label(platform::current_settings().keys[SideAt(*s)][s->row]) + ".";
        UsePadsForNewKey();
        return true;
    }
    const LineKind line = s->lines[s->row - platform::KeyCommandCount];
    if (line == LeaveLine) {
        return false;
    }
    if (line == FirstKeysLine) {
        // Starts from the current settings so that only the keys go back; sound, repeat and window
        // keep their values.
        Settings now = platform::current_settings();
        const Settings first = platform::default_settings();
        for (int side = 0; side < platform::KeySideCount; side++) {
            for (int c = 0; c < platform::KeyCommandCount; c++) {
                now.keys[side][c] = first.keys[side][c];
            }
        }
        Change(s, now, "The keys are the first ones again.");
        return true;
    }
    // Enter only steps upwards, so on a line of values it stops at the last one rather than
    // starting over.
    ChangeLine(s, line, 1);
    return true;
}

}  // namespace

void SettingsScreen() {
    Screen s;
    s.lines.push_back(RepeatDelayLine);
    s.lines.push_back(RepeatRateLine);
    s.lines.push_back(SoundLine);
    // Asked once on entry: the list of lines then stays fixed, and s.row keeps pointing at the
    // same line.
    const platform::FaceOffers offers = platform::face_offers();
    if (offers.vibration) {
        s.lines.push_back(VibrationLine);
    }
    if (offers.window) {
        s.lines.push_back(FullscreenLine);
        s.lines.push_back(ScaleLine);
    }
    s.lines.push_back(FirstKeysLine);
    s.lines.push_back(LeaveLine);
    s.row = 0;
    s.column = platform::SideAlone;
    s.choosing = false;
    UsePadsForSettings();
    SetScreenOfKind(platform::ScreenSettings);

    for (;;) {
        Draw(s);
        const int input = getch();
        // Must come before the switch, or bytes such as Space and q would work the screen instead
        // of being offered as the new key.
        if (s.choosing) {
            NewKeyByte(&s, input);
            continue;
        }
        // An arrow arrives as two bytes: the leading 0 falls to the default and merely causes
        // another Draw, and the second byte moves the highlight.
        switch (input) {
            case 72:  // the arrows' second bytes, as in the menu
                Move(&s, -1, 0);
                break;
            case 80:
                Move(&s, 1, 0);
                break;
            case 75:
            case 77:
                if (OnKeys(s)) {
                    Move(&s, 0, input == 75 ? -1 : 1);
                } else {
                    ChangeLine(&s, s.lines[s.row - platform::KeyCommandCount], input == 75 ? -1 : 1);
                }
                break;
            case 13:
            case 32:
                if (!Confirm(&s)) {
                    clearviewport();
                    return;
                }
                break;
            case 27:
            case 'q':
                clearviewport();
                return;
            default:
                break;
        }
    }
}
