#include "ai/ai.h"

#include <cmath>

int16_t DesiredX = 777;
int16_t DesiredRot = 0;
int16_t DesiredPieces = 0;

// Holes of one column: its empty cells below its highest occupied cell.
static int ColumnBlanks(const int16_t (&column)[MaxFieldY]) {
    int blanks = 0;
    int flag = 0;
    for (int fieldy = 0; fieldy < MaxFieldY; fieldy++) {
        if (column[fieldy] != 0) {
            flag = 1;
        } else if (flag) {
            blanks++;
        }
    }
    return blanks;
}

// Covering cells of one column: its occupied cells above its lowest empty
// cell.
static int ColumnCovering(const int16_t (&column)[MaxFieldY]) {
    int covering = 0;
    int flag = 0;
    for (int y = MaxFieldY - 1; y >= 0; y--) {
        if (column[y] == 0) {
            flag = 1;
        } else if (flag) {
            covering++;
        }
    }
    return covering;
}

int CountBlanks(const CField& Field) {
    int blanks = 0;
    for (int fieldx = 0; fieldx < MaxFieldX; fieldx++) {
        blanks += ColumnBlanks(Field.Field[fieldx]);
    }
    return blanks;
}

int CoveringBlocks(const CField& Field) {
    int covering = 0;
    for (int x = 0; x < MaxFieldX; x++) {
        covering += ColumnCovering(Field.Field[x]);
    }
    return covering;
}

int GetTopBlock(const CPiece& Piece) {
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            if (Piece.Piece[x][y] != 0) {
                return 4 - y;
            }
        }
    }
    return 0;
}

// One orientation of the piece being placed, with its filled cells listed so
// that the many fit tests of a landing skip the empty ones, and the grid
// columns it covers.
struct Orientation {
    CPiece Piece;
    int NumCells;
    int CellX[16];
    int CellY[16];
    int NumColumns;
    int Columns[4];
};

static void ListCells(const CPiece& Piece, Orientation& Turned) {
    Turned.Piece = Piece;
    Turned.NumCells = 0;
    Turned.NumColumns = 0;
    for (int a = 0; a < 4; a++) {
        int used = 0;
        for (int b = 0; b < 4; b++) {
            if (Piece.Piece[a][b] != 0) {
                Turned.CellX[Turned.NumCells] = a;
                Turned.CellY[Turned.NumCells] = b;
                Turned.NumCells++;
                used = 1;
            }
        }
        if (used) {
            Turned.Columns[Turned.NumColumns++] = a;
        }
    }
}

// The field's fit test over the listed cells: each must lie inside the grid
// on an empty cell.
static int Fits(const CField& Field, const Orientation& Turned, int x, int y) {
    for (int i = 0; i < Turned.NumCells; i++) {
        const int c = x + Turned.CellX[i];
        const int r = y + Turned.CellY[i];
        if (c < 0 || c >= MaxFieldX || r < 0 || r >= MaxFieldY || Field.Field[c][r] != 0) {
            return 0;
        }
    }
    return 1;
}

// The player's field as the search measures it, taken once per search.
struct FieldMeasures {
    int PlayFieldBlanks;
    int PFCoverBlks;
    int Blanks[MaxFieldX];
    int Covering[MaxFieldX];
};

static void MeasureField(const CField& Field, FieldMeasures& Measures) {
    Measures.PlayFieldBlanks = 0;
    Measures.PFCoverBlks = 0;
    for (int x = 0; x < MaxFieldX; x++) {
        Measures.Blanks[x] = ColumnBlanks(Field.Field[x]);
        Measures.Covering[x] = ColumnCovering(Field.Field[x]);
        Measures.PlayFieldBlanks += Measures.Blanks[x];
        Measures.PFCoverBlks += Measures.Covering[x];
    }
}

// The rating of the piece landed at (PieceX, PieceY) on TestField, which
// holds the player's grid and is left with the piece added and full rows
// cleared. The integer terms are whole 16-bit numbers; only the square is
// taken in floating point.
static double RatePlacement(CField& TestField, const Orientation& Turned, int PieceX, int PieceY,
                            const FieldMeasures& Before) {
    double Score = 1000.0;

    TestField.AddPiece(Turned.Piece, PieceX, PieceY);
    const int16_t NumLinesTmp = TestField.NumLines;
    TestField.CheckLines();
    const int16_t Cleared = static_cast<int16_t>(TestField.NumLines - NumLinesTmp);
    Score += static_cast<int16_t>(150 * Cleared);

    const int16_t PieceHeight = static_cast<int16_t>(GetTopBlock(Turned.Piece));
    Score -= std::pow(static_cast<double>(static_cast<int16_t>(20 - (PieceY - PieceHeight))), 2.0);

    // Without a cleared row only the piece's own columns differ from the
    // player's field, so only they are measured again.
    int16_t Blanks = static_cast<int16_t>(Before.PlayFieldBlanks);
    int16_t TFCoverBlks = static_cast<int16_t>(Before.PFCoverBlks);
    if (Cleared != 0) {
        Blanks = static_cast<int16_t>(CountBlanks(TestField));
        TFCoverBlks = static_cast<int16_t>(CoveringBlocks(TestField));
    } else {
        for (int i = 0; i < Turned.NumColumns; i++) {
            const int x = PieceX + Turned.Columns[i];
            Blanks = static_cast<int16_t>(Blanks + ColumnBlanks(TestField.Field[x]) - Before.Blanks[x]);
            TFCoverBlks = static_cast<int16_t>(TFCoverBlks + ColumnCovering(TestField.Field[x]) - Before.Covering[x]);
        }
    }
    Score -= static_cast<int16_t>(70 * (Blanks - Before.PlayFieldBlanks));
    Score -= static_cast<int16_t>(30 * (TFCoverBlks - Before.PFCoverBlks));

    return Score;
}

void RateMoves(const CPlayer& Player, PosMove (&Rating)[NumMoves]) {
    FieldMeasures Before;
    MeasureField(Player.PlayField, Before);

    // The piece is never reset between offsets, so turn t of every offset
    // tries the same orientation: list the four once.
    CPiece Piece = Player.CurPiece;
    Orientation Turned[4];
    for (int turn = 0; turn < 4; turn++) {
        ListCells(Piece, Turned[turn]);
        Piece.RotatePiece(1);
    }

    CField TestField;
    int CurArray = 0;
    for (int PieceX = -4; PieceX <= 15; PieceX++) {
        for (int turn = 0; turn < 4; turn++) {
            Rating[CurArray] = PosMove();

            // Straight down from the top row; a piece that does not fit there
            // is tried one row higher and never lower down. Until a placement
            // is rated the scratch field would equal the player's, so the
            // landing reads the player's grid.
            int PieceY = 0;
            while (Fits(Player.PlayField, Turned[turn], PieceX, PieceY) && PieceY < 30) {
                PieceY++;
            }
            PieceY--;

            if (Fits(Player.PlayField, Turned[turn], PieceX, PieceY)) {
                TestField = Player.PlayField;
                Rating[CurArray].Score = RatePlacement(TestField, Turned[turn], PieceX, PieceY, Before);
                Rating[CurArray].X = static_cast<int16_t>(PieceX);
                Rating[CurArray].Rotation = Turned[turn].Piece.Rotation;
            }
            CurArray++;
        }
    }
}

PosMove BestMove(const PosMove (&Rating)[NumMoves]) {
    // The first filled slot whatever its rating, then only a strictly better
    // one: among equal ratings the smallest offset and the fewest turns win.
    PosMove Best;
    for (int speedy = 0; speedy < NumMoves; speedy++) {
        if (Best.Rotation == -1 && Rating[speedy].Rotation != -1) {
            Best = Rating[speedy];
        }
        if (Rating[speedy].Rotation != -1 && Rating[speedy].Score > Best.Score) {
            Best = Rating[speedy];
        }
    }
    return Best;
}

void ChooseMove(CPlayer Player) {
    PosMove Rating[NumMoves];
    RateMoves(Player, Rating);
    const PosMove Best = BestMove(Rating);

    // With nothing that fits this is offset -1, counter 3.
    DesiredX = Best.X;
    DesiredRot = Best.Rotation;
    if (DesiredRot < 0) {
        DesiredRot = static_cast<int16_t>(DesiredRot + 4);
    }
}

// A target survives one piece locked by gravity, so the next piece is played
// to it; a second such lock means no arriving piece can reach it (the counter
// runs on from piece to piece while each piece arrives unturned), and the
// target is given up rather than held for the rest of the session.
static void ReleaseUnreachableTarget(const CPlayer& Player) {
    if (DesiredX == 777) {
        return;
    }
    const int16_t Pieces = Player.PlayField.TotPieces;
    if (Pieces < DesiredPieces) {
        // A target from another game: its first piece may still use it.
        DesiredPieces = static_cast<int16_t>(Pieces - 1);
    }
    if (Pieces - DesiredPieces >= 2) {
        DesiredX = 777;
    }
}

int AI(CPlayer Player) {
    ReleaseUnreachableTarget(Player);
    if (DesiredX == 777) {
        ChooseMove(Player);
        DesiredPieces = Player.PlayField.TotPieces;
    }
    if (Player.CurPiece.Rotation != DesiredRot) {
        return 3;
    }
    if (DesiredX < Player.PieceX) {
        return 0;
    }
    if (DesiredX > Player.PieceX) {
        return 1;
    }
    DesiredX = 777;
    return 5;
}
