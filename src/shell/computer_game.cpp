#include "shell/games.h"

// The game against the computer arrives with the computer opponent.
void PlayComputer() {}
