// Playing a friend on another machine through a room server: the screens
// before the game (the server's address and the friend's room code, the
// room's code while it waits for the friend) and after a game that could not
// end. The game itself is online_game.h.
#pragma once

#include <string>

// From the menu's F4, or what the player asked for outside the screens
// (platform/link.h: the command line, the page's button or link). Returns
// to the menu with the screen clear.
void PlayOnline();

// A problem that leaves the game online, with a key to go back; the screen
// is clear when it returns.
void ShowOnlineProblem(const std::string& text);

// A game online played again from its stream (platform/replay.h armed it),
// this machine's screen as it was: the player in `seat`, both games from the
// server's start reading `start`.
void ReplayOnlineGame(int seat, int start);
