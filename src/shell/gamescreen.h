// What every game screen shares: its credit line, the players' labels, the
// single human's key map, the end of a game and the outcome rule.
#pragma once

#include <string>

#include "player/cplayer.h"

// Every game screen's credit line, at (375, 470) in colour 15.
void DrawCreditLine();
// A player's label in colour 15 at (playerx + 20, 30).
void DrawPlayerLabel(const char* label, int playerx);
// End of game, first part: colour 15, clear, "Game Over" at (x, getmaxy() / 2),
// the game's records to the results log and its replay kept (a replay shown
// again logs nothing), delay(2000), clear. The game is finished once "Game
// Over" shows, so its records are kept before anything (a closed window, a
// signal) can end the program in the pause. Records that wait for a log
// another program holds locked are written as soon as it lets go, meanwhile
// or after the results show. A game that beat a best of the log has the note
// saying so over its results.
void ShowGameOverAndRecord(int x, const std::string& records);
// End of game, last part: records that still wait for the log written,
// discard waiting key bytes, wait for one, take the note away, clear the
// screen.
void WaitAfterResults();
// Outcome for `self` against `other` by final field score: 2 tie, 1 winner, 0 loser.
int Outcome(const CPlayer& self, const CPlayer& other);
// What a key byte asks of a game beyond the commands 0 to 5 of UpdField.
enum { EndTheGame = 6 };
// The key map of a single human player (alone, or against the computer),
// the player's own keys (F2 in the main menu): the command for a key byte,
// EndTheGame, or -1 for a byte that is none.
int SoloCommand(int input);
// The same on a single player's first keys (the arrows, x, Space, q), which
// a stream that goes to other machines is written in, whatever keys its
// player has; and the byte the first keys give for a command.
int FirstKeysCommand(int input);
int FirstKeysByte(int command);
// The key map of two players against a friend: which player a byte
// belongs to (1 left, 2 right, 0 both or none) and its command, EndTheGame,
// or -1.
int FriendCommand(int input, int* who);
