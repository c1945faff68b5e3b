/*
 * Holds the locked cells and applies the rules for placing pieces and clearing rows. AddPiece
 * relies on CheckPiece before writing, and CheckLines later removes and scores whatever rows are
 * full. None of these draws, so the caller repaints through DrawField. Cells are indexed
 * [column][row] with row 0 at the top, and hold 0 when empty or else their fill colour.
 */
#include "playfield/cfield.h"

static void EmptyGrid(int16_t (&grid)[MaxFieldX][MaxFieldY]) {
    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            grid[c][r] = 0;
        }
    }
}

CField::CField() : FieldX(0), FieldY(0), NumLines(0), TotPieces(0), Score(0.0f) { EmptyGrid(Field); }

CField::CField(int x, int y)
    : FieldX(static_cast<int16_t>(x)), FieldY(static_cast<int16_t>(y)), NumLines(0), TotPieces(0), Score(0.0f) {
    EmptyGrid(Field);
}

int CField::CheckPiece(CPiece Piece, int x, int y) const {
    for (int a = 0; a < 4; a++) {
        for (int b = 0; b < 4; b++) {
            // Empty cells may hang outside the field: the square fills grid columns 1 and 2, so it
            // can stand at x = -1.
            if (Piece.Piece[a][b] == 0) {
                continue;
            }
            const int c = x + a;
            const int r = y + b;
            // The bounds are tested first because Field[c][r] must not be read outside the array.
            if (c < 0 || c >= MaxFieldX || r < 0 || r >= MaxFieldY) {
                return 0;
            }
            if (Field[c][r] != 0) {
                return 0;
            }
        }
    }
    return 1;
}

int CField::AddPiece(CPiece Piece, int x, int y) {
    TotPieces++;
    // Testing the whole piece first means a refused one is never written in part.
    if (!CheckPiece(Piece, x, y)) {
        return 0;
    }
    for (int a = 0; a < 4; a++) {
        for (int b = 0; b < 4; b++) {
            if (Piece.Piece[a][b] != 0) {
                Field[x + a][y + b] = Piece.Piece[a][b];
            }
        }
    }
    return 1;
}

static bool RowFull(const int16_t (&grid)[MaxFieldX][MaxFieldY], int row) {
    for (int c = 0; c < MaxFieldX; c++) {
        if (grid[c][row] == 0) {
            return false;
        }
    }
    return true;
}

void CField::CheckLines() {
    int removed = 0;
    int y = 0;
    while (y < MaxFieldY) {
        if (!RowFull(Field, y)) {
            y++;
            continue;
        }
        removed++;
        // Working upwards from row y reads each row before it is overwritten. Row 0 is then
        // emptied, so every removal brings in a row that is not full and the loop ends.
        for (int r = y; r >= 1; r--) {
            for (int c = 0; c < MaxFieldX; c++) {
                Field[c][r] = Field[c][r - 1];
            }
        }
        for (int c = 0; c < MaxFieldX; c++) {
            Field[c][0] = 0;
        }
        // Row y now holds the row that was above it: look at it again.
    }
    // Rows removed together earn more: two at once give 300, two in separate calls 200.
    switch (removed) {
        case 1:
            Score += 100.0f;
            break;
        case 2:
            Score += 300.0f;
            break;
        case 3:
            Score += 500.0f;
            break;
        case 4:
            Score += 1000.0f;
            break;
        default:
            break;
    }
    NumLines = static_cast<int16_t>(NumLines + removed);
}

void CField::DrawField() const {
    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            const int x = FieldX + 16 * c;
            const int y = FieldY + 20 * r;
            if (Field[c][r] != 0) {
                DrawBlock(x, y, Field[c][r]);
            } else {
                DrawBlock(x, y, 0, 0);
            }
        }
    }
}

CField CField::operator=(const CField& Source) {
    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            Field[c][r] = Source.Field[c][r];
        }
    }
    return *this;
}
