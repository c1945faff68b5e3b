#include "shell/games.h"

// The game modes arrive with the players and the computer opponent; until
// then each returns straight to the menu.
void PlayComputer() {}
void PlayAlone() {}
void PlayFriend() {}
