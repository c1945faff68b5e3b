/*
 * Loads pieces from a shape table into a 4 x 4 grid, turns them there and paints them cell by
 * cell. A non-zero grid entry is both the mark of a filled cell and its fill colour, so a turn
 * only moves numbers about. Cells lie 16 pixels apart across and 20 down while their boxes are one
 * pixel larger, so blanking a piece also blanks outline pixels it shares with its neighbours.
 */
#include "playfield/cpiece.h"

#include "platform/graphics.h"

static void DrawCell(int x, int y, int outline, int fill) {
    // The first corner comes again as the fifth point, which closes the outline.
    const int points[10] = {x, y, x + 16, y, x + 16, y + 20, x, y + 20, x, y};
    setfillstyle(SOLID_FILL, fill);
    setcolor(outline);
    fillpoly(5, points);
    // The bottom edge once more, right to left, as the cells always have been.
    line(x + 16, y + 20, x, y + 20);
}

void DrawBlock(int x, int y, int Color) { DrawCell(x, y, BlockOutline, Color); }

void DrawBlock(int x, int y, int Outline, int Fill) { DrawCell(x, y, Outline, Fill); }

// Filled cells (column, row) of each shape as loaded.
static const int Shapes[7][4][2] = {
    {{0, 1}, {1, 1}, {2, 1}, {3, 1}},  // bar
    {{1, 1}, {2, 1}, {1, 2}, {2, 2}},  // square
    {{1, 1}, {1, 2}, {2, 2}, {2, 3}},  // 2
    {{2, 1}, {2, 2}, {1, 2}, {1, 3}},  // 3
    {{1, 1}, {1, 2}, {1, 3}, {2, 3}},  // 4
    {{2, 1}, {2, 2}, {2, 3}, {1, 3}},  // 5
    {{2, 1}, {1, 2}, {2, 2}, {3, 2}},  // 6
};

CPiece::CPiece() {
    Rotation = 0;
    SetPiece(-1);
}

CPiece::CPiece(int Piece) {
    Rotation = 0;
    SetPiece(Piece);
}

void CPiece::SetPiece(int peace) {
    if (peace >= -1 && peace <= 6) {
        for (int c = 0; c < 4; c++) {
            for (int r = 0; r < 4; r++) {
                Piece[c][r] = 0;
            }
        }
        if (peace >= 0) {
            for (int i = 0; i < 4; i++) {
                // Raised by one because 0 means empty: shape 0 is stored, and drawn, as 1.
                Piece[Shapes[peace][i][0]][Shapes[peace][i][1]] = static_cast<int16_t>(peace + 1);
            }
        }
    }
    pcnum = static_cast<int16_t>(peace);
}

void CPiece::RotatePiece(int Direction) {
    int16_t pce[4][4];
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            if (Direction) {
                // Row r becomes column 3 - r: the bar, which fills row 1, ends up in column 2.
                pce[3 - r][c] = Piece[c][r];
            } else {
                pce[r][3 - c] = Piece[c][r];
            }
        }
    }
    Rotation = static_cast<int16_t>(Rotation + (Direction ? 1 : -1));
    Rotation = static_cast<int16_t>(Rotation % 4);
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            Piece[c][r] = pce[c][r];
        }
    }
    // % keeps the sign, so a counter-clockwise turn from 0 leaves -1, which becomes 3 here.
    while (Rotation < 0) {
        Rotation = static_cast<int16_t>(Rotation + 4);
    }
}

void CPiece::DrawPiece(int x, int y) const {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            if (Piece[c][r] != 0) {
                DrawBlock(x + 16 * c, y + 20 * r, Piece[c][r]);
            }
        }
    }
}

void CPiece::ErasePiece(int x, int y) const {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            if (Piece[c][r] != 0) {
                DrawBlock(x + 16 * c, y + 20 * r, 0, 0);
            }
        }
    }
}

// A cell's box is painted whole by whichever cell is drawn there last, so
// one that the next piece covers needs no erasing first.
void CPiece::ErasePieceUnder(int x, int y, const CPiece& next, int nx, int ny) const {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            if (Piece[c][r] == 0) {
                continue;
            }
            // With next one row lower (ny = y + 20), row 2 here falls on its row 1, while row 0
            // gives dy = -20 and must be erased. The signs are tested because division rounds
            // toward zero: dx = -5 would pass for column 0.
            const int dx = x + 16 * c - nx, dy = y + 20 * r - ny;
            const int nc = dx / 16, nr = dy / 20;
            const bool covered =
                dx >= 0 && dy >= 0 && dx % 16 == 0 && dy % 20 == 0 && nc < 4 && nr < 4 && next.Piece[nc][nr] != 0;
            if (!covered) {
                DrawBlock(x + 16 * c, y + 20 * r, 0, 0);
            }
        }
    }
}
