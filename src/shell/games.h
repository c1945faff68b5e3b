// The three game modes offered by the main menu. Each runs one whole game,
// from its screen to the key press after the results, and leaves the screen
// clear.
#pragma once

void PlayComputer();
void PlayAlone();
void PlayFriend();
