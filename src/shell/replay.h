// Every finished game is kept as a replay, and a replay plays its game again
// (platform/replay.h): the same pictures and the same results, which are
// shown but not logged again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/replay.h"

enum GameMode { GameAlone, GameFriend, GameComputer, GameOnline };

// A game of the mode (with the computer's pace) begins now.
void StartGameStream(GameMode mode, int pace);
// A game against a friend on another machine begins now, this player in
// `seat` (1 or 2), both games from the server's start reading `start`
// (hundredths since midnight). Its stream also holds what came from the
// server, so that its replay is this machine's game as it was shown.
void StartOnlineStream(int seat, int start);

// The game has ended and its records are in the results log: keeps its
// replay. A replay that cannot be kept never stops the game: one line on
// standard error says why.
void KeepReplay(platform::StreamEnd end, const platform::KeyStream& stream, const std::string& why);

// What a replay's game line asks for.
struct ReplayGame {
    GameMode mode;
    int16_t pace;
    // The computer's target when the game began (ai.h).
    int16_t x, rotation, pieces;
    // Online: the player's seat and the server's start reading.
    int seat = 0;
    int start = 0;
    // The keys the game was played on (platform/settings.h), as the mode's
    // sides list them; none for the first keys.
    std::vector<int> keys = std::vector<int>();
};
// False, with the reason in *why, when the stream is of no game this
// version plays.
bool ReadReplayGame(const platform::StreamGame& game, ReplayGame* replay, std::string* why);

// Plays the stream's game again, to the key after its results, on the keys
// it was played on whatever keys the player has now; graphics must be open.
// name is the replay's file, for messages.
void PlayReplay(const platform::KeyStream& stream, const ReplayGame& game, const std::string& name);
