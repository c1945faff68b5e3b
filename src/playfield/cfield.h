// One player's field of 12 x 20 cells.
#pragma once

#include <cstdint>

#include "playfield/cpiece.h"

const int MaxFieldX = 12;
const int MaxFieldY = 20;

// The grid, where it is drawn, and the counters and score earned on it. The
// falling piece is not part of the grid until it is added.
//
// Copying copies every member; assignment copies the grid only, so a scratch
// field assigned over and over keeps counting its own rows.
class CField {
public:
    // Empty grid, counters and score 0. FieldX and FieldY are left for the
    // owner to set.
    CField();
    CField(int x, int y);
    // Spelled out only because the assignment below is user-written; it still
    // copies every member.
    CField(const CField&) = default;

    // 1 when every filled cell of Piece, with its cell (0, 0) on field cell
    // (x, y), lies inside the field on an empty cell.
    int CheckPiece(CPiece Piece, int x, int y) const;
    // Counts the call in TotPieces, then writes the piece in when it fits.
    int AddPiece(CPiece Piece, int x, int y);
    // Removes every full row and scores them: 100, 300, 500, 1000 for one to
    // four rows in this call.
    void CheckLines();
    // Repaints the whole field area.
    void DrawField() const;

    CField operator=(const CField& Source);

    int16_t Field[MaxFieldX][MaxFieldY];
    int16_t FieldX;
    int16_t FieldY;
    int16_t NumLines;
    int16_t TotPieces;
    float Score;
};
