// One player's field of 12 x 20 cells.
#pragma once

#include <cstdint>

#include "playfield/cpiece.h"

const int MaxFieldX = 12;
const int MaxFieldY = 20;

// What the screen shows of the pixels one field cell owns, as the drawings
// since the field last knew it left them: palette colours, -1 where not
// known. Neighbouring cells share outline pixels, and whichever is drawn
// later in DrawField's order (column by column, top to bottom) owns them:
// a cell owns its top and left edges and the corner between, and in the
// last column or row also its right or bottom edge.
struct ShownCell {
    int8_t Fill;     // inside the outline
    int8_t Outline;  // the outline this cell was last drawn with: its own right / bottom edge
    int8_t Top;      // the top edge, which the cell above also draws
    int8_t Left;     // the left edge, which the cell to the left also draws
    int8_t Corner;   // the top-left corner, which all three neighbours there draw
};

// The grid, where it is drawn, and the counters and score earned on it. The
// falling piece is not part of the grid until it is added.
//
// Copying copies every member; assignment copies the grid only, so a scratch
// field assigned over and over keeps counting its own rows.
//
// The field remembers what its area of the screen shows, so that drawing it
// paints only the cells whose picture differs. Whoever else draws there
// says so: NotePiece for a piece drawn or erased on the cells, ForgetScreen
// for anything else (texts, a cleared screen).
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
    // Brings the whole field area on screen up to date with the grid, pixel
    // for pixel as if every cell were drawn again in order.
    void DrawField() const;

    // Piece was drawn (erased, when drawn is false) with its cell (0, 0) on
    // field cell (x, y).
    void NotePiece(const CPiece& Piece, int x, int y, bool drawn) const;
    // The area may show anything now: the next DrawField paints every cell.
    void ForgetScreen() const;

    CField operator=(const CField& Source);

    int16_t Field[MaxFieldX][MaxFieldY];
    int16_t FieldX;
    int16_t FieldY;
    int16_t NumLines;
    int16_t TotPieces;
    float Score;
    // What the screen shows of each cell, kept up to date by drawing.
    mutable ShownCell Shown[MaxFieldX][MaxFieldY];
};
