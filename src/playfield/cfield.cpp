#include "playfield/cfield.h"

static void EmptyGrid(int16_t (&grid)[MaxFieldX][MaxFieldY]) {
    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            grid[c][r] = 0;
        }
    }
}

// A new field has not drawn yet and knows nothing of the screen.
CField::CField() : FieldX(0), FieldY(0), NumLines(0), TotPieces(0), Score(0.0f) {
    EmptyGrid(Field);
    ForgetScreen();
}

CField::CField(int x, int y)
    : FieldX(static_cast<int16_t>(x)), FieldY(static_cast<int16_t>(y)), NumLines(0), TotPieces(0), Score(0.0f) {
    EmptyGrid(Field);
    ForgetScreen();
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

static bool InGrid(int c, int r) { return c >= 0 && c < MaxFieldX && r >= 0 && r < MaxFieldY; }

static const ShownCell Unknown = {-1, -1, -1, -1, -1};

// A cell drawn at field cell (c, r) paints its whole box: what that cell
// owns, the left edge and corner of the cell to its right, the top edge and
// corner of the cell below and the corner of the one below right. A box off
// the grid (no piece is drawn there, but nothing stops it) leaves the cells
// it may touch unknown.
static void NoteBox(ShownCell (&shown)[MaxFieldX][MaxFieldY], int c, int r, int outline, int fill) {
    const int8_t o = static_cast<int8_t>(outline & 15);
    if (!InGrid(c, r)) {
        for (int cc = c - 1; cc <= c + 1; cc++) {
            for (int rr = r - 1; rr <= r + 1; rr++) {
                if (InGrid(cc, rr)) {
                    shown[cc][rr] = Unknown;
                }
            }
        }
        return;
    }
    const ShownCell drawn = {static_cast<int8_t>(fill & 15), o, o, o, o};
    shown[c][r] = drawn;
    if (c + 1 < MaxFieldX) {
        shown[c + 1][r].Left = o;
        shown[c + 1][r].Corner = o;
    }
    if (r + 1 < MaxFieldY) {
        shown[c][r + 1].Top = o;
        shown[c][r + 1].Corner = o;
    }
    if (c + 1 < MaxFieldX && r + 1 < MaxFieldY) {
        shown[c + 1][r + 1].Corner = o;
    }
}

static bool Shows(const ShownCell& s, int outline, int fill) {
    const int o = outline & 15;
    return s.Fill == (fill & 15) && s.Outline == o && s.Top == o && s.Left == o && s.Corner == o;
}

// Only the earlier cells in this order draw over what a cell owns, so each
// is settled for good once its turn has passed: the cells skipped here show
// exactly what painting every one of them would have left.
void CField::DrawField() const {
    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            const int16_t value = Field[c][r];
            const int outline = value != 0 ? BlockOutline : 0;
            if (Shows(Shown[c][r], outline, value)) {
                continue;
            }
            const int x = FieldX + 16 * c;
            const int y = FieldY + 20 * r;
            if (value != 0) {
                DrawBlock(x, y, value);
            } else {
                DrawBlock(x, y, 0, 0);
            }
            NoteBox(Shown, c, r, outline, value);
        }
    }
}

void CField::NotePiece(const CPiece& Piece, int x, int y, bool drawn) const {
    // In the order the piece draws its cells, since their boxes overlap.
    for (int a = 0; a < 4; a++) {
        for (int b = 0; b < 4; b++) {
            const int16_t value = Piece.Piece[a][b];
            if (value != 0) {
                NoteBox(Shown, x + a, y + b, drawn ? BlockOutline : 0, drawn ? value : 0);
            }
        }
    }
}

void CField::ForgetScreen() const {
    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            Shown[c][r] = Unknown;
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
