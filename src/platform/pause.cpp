/*
 * Keeps the one flag behind a pause, along with the texts shown for it and for the other notes.
 * Key presses and other inputs are offered to the flag before the game may have them, losing focus
 * or visibility sets it, and hold() loops on the face until an input arriving there clears it.
 */
#include "pause.h"

#include <vector>

namespace platform {

const char* const PausedNote = "Paused - press any key to go on";
const char* const TouchPausedNote = "Paused - tap to go on";
const char* const CapsLockNote = "Caps Lock is on: x does not turn and q does not end a game";
const char* const LogLockedNote = "Results.txt is locked by another program: the game waits to write its records";
const char* const GameTitle = "Brixel AI";
const char* const PausedTitle = "Brixel AI (paused)";

std::string caps_lock_note(const Settings& s) {
    static const char* const does_not[KeyCommandCount] = {
        "move left", "move right", "move down", "turn", "turn", "drop", "end a game",
    };
    std::vector<std::string> parts;
    for (int c = 0; c < KeyCommandCount; c++) {
        const int key = s.keys[SideAlone][c];
        if (key >= 'a' && key <= 'z') {
            parts.push_back(std::string(1, static_cast<char>(key)) + " does not " + does_not[c]);
        }
    }
    if (parts.empty()) {
        return "Caps Lock is on: letter keys give capitals, which the game does not take";
    }
    std::string note = "Caps Lock is on: ";
    // Three parts join as "a, b and c": a comma before the second, "and" before the last.
    for (size_t i = 0; i < parts.size(); i++) {
        if (i > 0) {
            note += i + 1 == parts.size() ? " and " : ", ";
        }
        note += parts[i];
    }
    return note;
}

bool Pause::take(PauseInput input) {
    if (!paused) {
        return false;
    }
    if (input == PauseKey || input == PauseTap || input == PausePadButton) {
        paused = false;
    }
    return true;
}

// The order of the checks matters: repeats go first, so holding the Pause key down does not end
// the pause it has just begun, and take() comes before the KeyPause check, so a second press ends
// the pause.
PauseKeyUse Pause::key_down(KeyAction action, bool repeat, int usage) {
    if (repeat) {
        return KeyRepeated;  // it ends no pause either
    }
    if (action == KeyToggleFullscreen) {
        return KeyForFullscreen;
    }
    if (take(is_modifier_key(usage) ? PauseModifierKey : PauseKey)) {
        return KeyForPause;
    }
    if (action == KeyPause) {
        start();
        return KeyStartsPause;
    }
    return KeyForGame;
}

// Losing focus and visibility together still makes one pause, since start() only sets the flag,
// and one press ends it.
void Pause::focus_changed(bool focused) {
    if (!focused) {
        start();
    }
}

void Pause::visibility_changed(bool visible) {
    if (!visible) {
        start();
    }
}

void Pause::hold(KeyRepeat* repeat, PauseFace* face) {
    if (!paused) {
        return;
    }
    repeat->release_all();
    face->show_pause();
    // The wait may return with the pause still on, after a modifier key for instance, so the flag
    // is checked again each time.
    while (paused) {
        face->wait_in_pause();
    }
    // The flag is now off, so this second call lets the face take the note and title back.
    face->show_pause();
}

}  // namespace platform
