#include "shell/games.h"

// The human game modes arrive with the players; until then each returns
// straight to the menu.
void PlayAlone() {}
void PlayFriend() {}
