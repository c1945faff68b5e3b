// Cells and the seven four-cell pieces.
#pragma once

#include <cstdint>

// The dark grey outline of a filled cell.
const int BlockOutline = 8;

// One cell at pixel (x, y): a 17 x 21 pixel box filled in `Color` with a dark
// grey outline. Neighbouring cells share their outline pixels.
void DrawBlock(int x, int y, int Color);
// The same with the outline colour given; (0, 0) blanks a cell to the
// background.
void DrawBlock(int x, int y, int Outline, int Fill);

// A piece: its 4 x 4 cells indexed [column][row], the shape number it was
// last given and a count of quarter turns. It knows nothing of any field.
class CPiece {
public:
    // An empty piece (pcnum -1).
    CPiece();
    // Piece number 0 to 6.
    explicit CPiece(int Piece);

    // Loads shape `peace` unturned (-1 empties the piece). Keeps Rotation.
    void SetPiece(int peace);
    // A quarter turn about the grid's centre: clockwise on screen when
    // Direction is non-zero, counter-clockwise when it is 0.
    void RotatePiece(int Direction);
    // Draws / blanks the filled cells with the grid's top-left cell at (x, y).
    void DrawPiece(int x, int y) const;
    void ErasePiece(int x, int y) const;
    // Erases the cells at (x, y) that next, drawn at (nx, ny) right after,
    // paints over whole anyway: the picture ends as erasing them all would.
    void ErasePieceUnder(int x, int y, const CPiece& next, int nx, int ny) const;

    int16_t Piece[4][4];
    int16_t pcnum;
    // 0 to 3: +1 per clockwise turn, -1 per counter-clockwise turn.
    int16_t Rotation;
};
