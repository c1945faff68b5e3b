// The pause every face offers, and which notes a face shows over the picture.
//
// A pause halts the whole program until the player is back: it starts with
// the Pause key, a pad's Start button in a game, or the face losing the
// player (the window or page its focus, the page its tab), and ends with the
// next key, tap or pad button, which the face then drops, so the game never
// sees it. Shift, Ctrl, Alt, the logo keys and the lock keys end nothing (as
// on the PC, and so that Alt+Enter still toggles fullscreen), nor do the
// desktop's own key repeats or a pad's stick. The fullscreen toggle is not
// offered to the pause at all: it works while paused. The game's clock runs
// on meanwhile, so a step that fell due comes once afterwards.
//
// Every face keeps one Pause and follows it alone: it tells it of every key
// going down (key_down) and every other input (take) before the game sees
// any, and of the focus and of being shown (focus_changed,
// visibility_changed); where the game waits it calls hold(), which keeps the
// program there while the pause lasts. Pads go through PadPlayers (pads.h),
// which offers their buttons to the same Pause.
#pragma once

#include <string>

#include "key_repeat.h"
#include "keymap.h"
#include "settings.h"

namespace platform {

enum PauseInput {
    PauseKey,          // a key going down that is none of the below
    PauseModifierKey,  // Shift, Ctrl, Alt, logo, Caps Lock, Num Lock, Scroll Lock
    PauseKeyRepeat,    // the desktop repeating a held key
    PauseTap,          // a tap, or a click in the window
    PausePadButton,    // a pad's button (d-pad included) going down
    PausePadStick,     // a pad's stick pushed past its line
};

// What a key going down is for (Pause::key_down).
enum PauseKeyUse {
    KeyForGame,        // its bytes, or the text it types, are the game's
    KeyForFullscreen,  // the fullscreen toggle, for the face, paused or not
    KeyStartsPause,    // the Pause key: the pause has begun
    KeyForPause,       // taken by the pause (it may have ended it): nothing for the game, not even its text
    KeyRepeated,       // the desktop's own repeat of a held key: nothing (the face repeats held keys itself)
};

// What a face does while Pause::hold keeps the program in a pause.
class PauseFace {
public:
    virtual ~PauseFace() {}
    // The pause began or ended (Pause::active tells which): the notes and
    // the title follow.
    virtual void show_pause() = 0;
    // Waits once for what may end the pause, the face staying alive
    // meanwhile (repainting, closing, the fullscreen toggle).
    virtual void wait_in_pause() = 0;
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
    // A key going down: what the key map made of it (keymap.h), whether it
    // is the desktop's or browser's own repeat, and its HID usage.
    PauseKeyUse key_down(KeyAction action, bool repeat, int usage);
    // The face gained or lost the keyboard focus, or was shown or hidden
    // (a page's tab behind another, or a page opened behind one): losing
    // either pauses. Gaining them ends nothing; the next press does.
    void focus_changed(bool focused);
    void visibility_changed(bool visible);
    // While the pause lasts, holds the program where the face waits: held
    // keys and controls stop repeating (repeat), and the face shows the
    // pause and waits until it ends. Returns at once when not paused.
    void hold(KeyRepeat* repeat, PauseFace* face);

private:
    bool paused;
};

// What the notes over the picture say. They are drawn by the face, over the
// game's picture and never into it, on every screen: while paused, how to
// go on; while Caps Lock is on, that the game's letter keys then give
// capitals it does not take; while a game's records wait for the results
// log that another program holds locked (records.h), that the game waits;
// over the results of a game, the best it beat (the game's text, face.h);
// in a game online, what happened to the friend or the server (face.h).
struct NoteState {
    bool paused = false;
    bool caps_lock = false;
    std::string caps_lock_note;  // what Caps Lock does to the player's keys ("": CapsLockNote)
    bool log_locked = false;
    bool by_touch = false;  // the player plays by touch: the pause's note says tap
    std::string results;
    std::string online;
    bool any() const { return paused || caps_lock || log_locked || !results.empty() || !online.empty(); }
    bool operator==(const NoteState& o) const {
        return paused == o.paused && caps_lock == o.caps_lock && caps_lock_note == o.caps_lock_note &&
               log_locked == o.log_locked && by_touch == o.by_touch && results == o.results && online == o.online;
    }
    bool operator!=(const NoteState& o) const { return !(*this == o); }
};

extern const char* const PausedNote;       // "Paused - press any key to go on"
extern const char* const TouchPausedNote;  // "Paused - tap to go on"
extern const char* const CapsLockNote;     // "Caps Lock is on: x does not turn and q does not end a game"
// The Caps Lock note for the keys the player has: CapsLockNote for the
// game's own, else the same words for each letter key of the one human's
// map (Caps Lock makes it a capital, which no command takes, and capital H,
// K, M and P are arrows).
std::string caps_lock_note(const Settings& s);
extern const char* const LogLockedNote;  // "Results.txt is locked by another program: ..."
// The window's title, or the page's, and the same while paused.
extern const char* const GameTitle;    // "Brixel AI"
extern const char* const PausedTitle;  // "Brixel AI (paused)"

}  // namespace platform
