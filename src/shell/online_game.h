// The game against a friend on another machine, from the room's start to the
// key after its results, on the window or the page: the design's two-player
// screen, Player 1 who opened the room on the left, Player 2 on the right,
// the game itself played by OnlineMatch (online_match.h) from this player's
// keys (the single player's map, sent as the first keys give them) and the
// friend's stream. This side carries its frames over the platform's link,
// gets back to a lost server, and shows the end: "Game Over", the outcome by
// score and both records, the same on both machines.
#pragma once

#include <string>

#include "shell/online_match.h"

struct OnlineRoom {
    std::string server;  // the server's address, as written
    OnlineMatch match;
    long long started;  // platform::clock_now() when "start" came
};

// The game's screen before its fields, as "start" comes: the match draws
// the fields as it begins.
void SetUpOnlineScreen();

// Plays the game. One that cannot be finished (the server lost for good,
// the room closed by the server) says why on its screen and on standard
// error, and keeps no records; returns false then.
bool PlayOnlineGame(OnlineRoom* room);
