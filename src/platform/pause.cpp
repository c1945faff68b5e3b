#include "pause.h"

namespace platform {

const char* const PausedNote = "Paused - press any key to go on";
const char* const CapsLockNote = "Caps Lock is on: x does not turn and q does not end a game";
const char* const LogLockedNote = "Results.txt is locked by another program: the game waits to write its records";

bool Pause::take(PauseInput input) {
    if (!paused) {
        return false;
    }
    if (input == PauseKey || input == PauseTap || input == PausePadButton) {
        paused = false;
    }
    return true;
}

}  // namespace platform
