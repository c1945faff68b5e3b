// The pause every face offers, and which notes a face shows over the picture.
//
// A pause halts the whole program until the player is back: it starts with
// the Pause key, a pad's Start button in a game, or the face losing the
// player (the window its focus), and ends with the next key, tap or pad
// button, which the face then drops, so the game never sees it. Shift, Ctrl,
// Alt, the logo keys and the lock keys end nothing (as on the PC, and so
// that Alt+Enter still toggles fullscreen), nor do the desktop's own key
// repeats or a pad's stick. The fullscreen toggle is not offered to the
// pause at all: it works while paused. The game's clock runs on meanwhile,
// so a step that fell due comes once afterwards.
//
// A face keeps one Pause, offers it every input before the game sees it
// (take), and while active() holds the game where it waits, still
// repainting, closing and toggling fullscreen. Pads go through PadPlayers
// (pads.h), which offers their buttons to the same Pause.
#pragma once

#include <string>

namespace platform {

enum PauseInput {
    PauseKey,          // a key going down that is none of the below
    PauseModifierKey,  // Shift, Ctrl, Alt, logo, Caps Lock, Num Lock, Scroll Lock
    PauseKeyRepeat,    // the desktop repeating a held key
    PauseTap,          // a tap, or a click in the window
    PausePadButton,    // a pad's button (d-pad included) going down
    PausePadStick,     // a pad's stick pushed past its line
};

class Pause {
public:
    Pause() : paused(false) {}
    void start() { paused = true; }
    bool active() const { return paused; }
    // Offers an input to the pause. True while paused: the input is then
    // the pause's and must give the game nothing; a key, tap or pad button
    // also ends the pause. False when not paused: the input is the game's.
    bool take(PauseInput input);

private:
    bool paused;
};

// What the notes over the picture say. They are drawn by the face, over the
// game's picture and never into it, on every screen: while paused, how to
// go on; while Caps Lock is on, that the game's letter keys then give
// capitals it does not take; over the results of a game, the best it beat
// (the game's text, face.h).
struct NoteState {
    bool paused = false;
    bool caps_lock = false;
    std::string results;
    bool any() const { return paused || caps_lock || !results.empty(); }
    bool operator==(const NoteState& o) const {
        return paused == o.paused && caps_lock == o.caps_lock && results == o.results;
    }
    bool operator!=(const NoteState& o) const { return !(*this == o); }
};

extern const char* const PausedNote;    // "Paused - press any key to go on"
extern const char* const CapsLockNote;  // "Caps Lock is on: x does not turn and q does not end a game"

}  // namespace platform
