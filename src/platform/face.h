// What game code tells the face it is shown on, beyond drawing and keys: how
// the window opens, its icon, and what game pads give. Faces that have no use
// for a setting ignore it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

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
