// The three game modes offered by the main menu. Each runs one whole game,
// from its screen to the key press after the results, and leaves the screen
// clear.
#pragma once

#include <cstdint>

void PlayComputer();
// The game against the computer at the pace chosen (getdroptime()).
void PlayComputerAt(int16_t dif);
void PlayAlone();
void PlayFriend();
