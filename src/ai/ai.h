// The computer opponent: measures of a field and of a piece, the search for
// the best place of the falling piece, and the steering that plays toward it
// one command at a time.
#pragma once

#include <cstdint>

#include "player/cplayer.h"

// Empty cells with an occupied cell somewhere above them in the same column.
int CountBlanks(const CField& Field);
// Occupied cells with an empty cell somewhere below them in the same column.
int CoveringBlocks(const CField& Field);
// How many rows the piece's highest cell lies above the bottom of its grid,
// counting its own row: 1 to 4, or 0 for a piece without cells.
int GetTopBlock(const CPiece& Piece);

// One rated placement. Rotation -1 marks an empty one; X -1 is a real column
// offset for some pieces.
class PosMove {
public:
    PosMove() : Score(-1.0), X(-1), Rotation(-1) {}

    double Score;
    int16_t X;
    int16_t Rotation;
};

// Column offsets -4 to 15, four turns each, in the order they are tried.
const int NumMoves = 80;

// The target the steering plays toward, shared by every game the computer
// plays and never reset between them. DesiredX 777 means no target is held.
extern int16_t DesiredX;
extern int16_t DesiredRot;
// Pieces the steered player had locked when the target was chosen. A target
// is kept through one lock by gravity and given up at the second.
extern int16_t DesiredPieces;

// Rates every placement of the player's falling piece dropped from the top
// row, slot 4 * (offset + 4) + turn; slots that do not fit stay empty.
void RateMoves(const CPlayer& Player, PosMove (&Rating)[NumMoves]);
// The filled slot with the highest rating, the first of equals; empty when no
// slot is filled.
PosMove BestMove(const PosMove (&Rating)[NumMoves]);
// Rates the falling piece's placements and makes the best one the target.
void ChooseMove(CPlayer Player);
// The next command for the computer's player: 3 turn, 0 left, 1 right or
// 5 drop. Searches first when no target is held.
int AI(CPlayer Player);
