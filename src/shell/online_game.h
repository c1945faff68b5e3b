// The game against a friend on another machine, from the room's start to the
// key after its results (net/protocol.h): the design's two-player screen,
// Player 1 who opened the room on the left, Player 2 on the right, each
// machine playing its own field from its own keys (the single player's
// map) and the friend's from the friend's stream, both on the clock of the
// room's start. The game ends for both at the first hundredth either game
// ends, both played through it; a field played past it is played again from
// its stream up to it. Then "Game Over", the outcome by score and both
// records, the same on both machines.
#pragma once

#include <deque>
#include <string>

struct OnlineRoom {
    std::string server;  // the server's address, as written
    std::string code;
    int seat;  // 1 opened the room, 2 joined it
    std::string token;
    int start;                      // the start reading, hundredths since midnight
    long long started;              // platform::clock_now() when "start" came
    std::deque<std::string> lines;  // lines that came with "start", not read yet
};

// Plays the game. One that cannot be finished (the server lost for good,
// the room closed by the server) says why on its screen and on standard
// error, and keeps no records; returns false then.
bool PlayOnlineGame(OnlineRoom* room);
