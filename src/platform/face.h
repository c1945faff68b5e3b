// What game code tells the face it is shown on, beyond drawing and keys: how
// the window opens, its icon, what game pads give, and what the current
// screen is: the parts of its picture that matter and what a tap on the
// picture gives. Faces that have no use for a setting ignore it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A rectangle of screen pixels, both corners inclusive.
struct Area {
    int x0, y0, x1, y1;
};

// No rectangle at all.
const Area NoArea = {0, 0, -1, -1};
inline bool is_empty(const Area& a) { return a.x1 < a.x0 || a.y1 < a.y0; }

// How the next initgraph opens the window: fullscreen, and at scale times
// 640 x 480 (0: the largest whole multiple that fits the desktop).
void set_window_options(bool fullscreen, int scale);
// The window's icon, width x height pixels of 0xRRGGBBAA, row by row. Kept
// for windows opened later.
void set_window_icon(const uint32_t* rgba, int width, int height);

// A note over the results of the game just ended, saying which best it beat
// ("" for none). The face shows it over the picture, as it shows the pause,
// until the game changes it.
void set_results_note(const std::string& text);
// A note over the picture about the game against a friend online: the
// friend gone for a moment, the server lost ("" for none).
void set_online_note(const std::string& text);

// A game pad's controls, named as on an Xbox pad (SDL's controller database
// names every known pad that way). The left stick counts as the D-pad.
enum PadControl { PadUp, PadDown, PadLeft, PadRight, PadA, PadB, PadX, PadY, PadBack, PadStart, PadControlCount };

// The key bytes each control gives, "" for none. A held control repeats
// them as a held key would only where `repeats` says so: a press held on a
// pad or a touch screen lasts long enough to repeat, so a drop, a turn or a
// choice would come twice or more. With start_pauses, Start gives no bytes
// but pauses the program as the Pause key does (in the games).
struct PadMap {
    std::string bytes[PadControlCount];
    bool repeats[PadControlCount] = {};
    bool start_pauses = false;
};

// Which bytes pads give from now on: every pad gives `first`'s when second
// is null; otherwise the first pad connected gives first's and the second
// pad second's (other pads give none). Pads thus type the keys the current
// screen already understands.
void set_pad_maps(const PadMap* first, const PadMap* second);

// Which screen shows. A face on a small screen (a phone's page) shows the
// parts of the picture that matter larger than the whole picture would
// be; the window shows the whole picture on every screen.
enum ScreenKind {
    ScreenStarting,    // nothing drawn yet
    ScreenMenu,        // the main menu beside its demonstration
    ScreenDifficulty,  // the choice of the computer's pace
    ScreenOnePlayer,   // one human's game, alone or against the computer
    ScreenTwoPlayers,  // two humans side by side
    ScreenGameOver,
    ScreenResults,
    ScreenPage,  // the key guide, the credits or the best results
    ScreenSettings,
    ScreenOnline,  // the game online's forms and waits
    ScreenKindCount
};

// A rectangle of the picture that a tap turns into key bytes: `bytes` at
// once, then `then` a moment later, so that what `bytes` did shows before
// `then` acts on it (the highlight on the entry tapped, then the choice).
struct PictureTap {
    Area area;
    std::string bytes;
    std::string then;
};

// The current screen. Parts left empty are not shown on their own; a
// screen with no `own` part is shown whole.
struct ScreenParts {
    ScreenKind kind = ScreenStarting;
    Area own = NoArea;      // the player's own area, or the menu's entries
    Area heading = NoArea;  // shown above own, as large (the menu's title)
    Area other = NoArea;    // the other player's area or the demonstration: kept in view, smaller
    Area room = NoArea;     // a part of own the screen leaves empty, where other may be laid over it
    std::vector<PictureTap> taps;
};

// Tells the face what the screen now showing is; each screen says so as
// it starts, and again when its taps change.
void set_screen(const ScreenParts& screen);
// The settings this face has a use for beyond the keys, the key repeat and
// sound: the page vibrates as its on-screen controls are pressed, the
// window goes fullscreen and has a scale.
struct FaceOffers {
    bool vibration;
    bool window;
    int largest_scale;  // of the window on this desktop; 0 unknown
};
FaceOffers face_offers();

}  // namespace platform
