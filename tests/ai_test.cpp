// The computer opponent: its measures of a field and a piece, the ratings and
// the target of its search, and the commands of its steering.
#include "ai/ai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"

namespace {

// Rows 0 to 19 from the top, columns 0 to 11; '#' is an occupied cell.
typedef std::vector<std::string> Rows;

Rows EmptyRows() { return Rows(MaxFieldY, std::string(MaxFieldX, '.')); }

void Fill(CField& field, const Rows& rows) {
    for (int y = 0; y < MaxFieldY; y++)
        for (int x = 0; x < MaxFieldX; x++)
            field.Field[x][y] = rows[y][x] == '#' ? 8 : 0;
}

bool SamePlayer(const CPlayer& a, const CPlayer& b) {
    return a.PieceX == b.PieceX && a.PieceY == b.PieceY && a.CurPiece.Rotation == b.CurPiece.Rotation &&
           a.CurPiece.pcnum == b.CurPiece.pcnum && a.NextPiece.pcnum == b.NextPiece.pcnum &&
           std::memcmp(a.CurPiece.Piece, b.CurPiece.Piece, sizeof a.CurPiece.Piece) == 0 &&
           std::memcmp(a.PlayField.Field, b.PlayField.Field, sizeof a.PlayField.Field) == 0 &&
           a.PlayField.NumLines == b.PlayField.NumLines && a.PlayField.Score == b.PlayField.Score;
}

// Slot of a column offset and turn in the search's table.
int Slot(int offset, int turn) { return 4 * (offset + 4) + turn; }

class Opponent : public ::testing::Test {
protected:
    void SetUp() override {
        DesiredX = 777;
        DesiredRot = 0;
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
    }
    void TearDown() override {
        DesiredX = 777;
        DesiredRot = 0;
        closegraph();
    }

    // A player on the given field with `shape` as its falling piece, its
    // counter at `counter`, at the spawn place.
    static CPlayer Make(const Rows& rows, int shape, int counter = 0) {
        CPlayer p(310, 50);
        Fill(p.PlayField, rows);
        p.CurPiece.SetPiece(shape);
        p.CurPiece.Rotation = static_cast<int16_t>(counter);
        return p;
    }

    platform::HeadlessTwin twin;
};

TEST(Measures, HolesAndCoveringCellsOfOneColumn) {
    // A column from row 0 (left) to row 19 (right), alone in the field.
    struct Case {
        const char* column;
        int holes;
        int covering;
    };
    const Case cases[] = {
        {"....................", 0, 0},   // empty
        {"...............#####", 0, 0},   // resting on the bottom
        {"####################", 0, 0},   // full
        {"..........#.........", 9, 1},   // row 10 alone
        {"...............##.##", 1, 2},   // rows 15, 16, 18, 19
        {".....#.............#", 13, 1},  // rows 5 and 19
        {"#...................", 19, 1},  // top cell only
        {"#.#.#.#.............", 16, 4},  // the occupied need not be adjacent
        {"...................#", 0, 0},   // bottom cell only
    };
    for (int i = 0; i < static_cast<int>(sizeof cases / sizeof cases[0]); i++) {
        CField field;
        const int x = i % MaxFieldX;
        for (int y = 0; y < MaxFieldY; y++)
            field.Field[x][y] = cases[i].column[y] == '#' ? 3 : 0;
        EXPECT_EQ(CountBlanks(field), cases[i].holes) << cases[i].column;
        EXPECT_EQ(CoveringBlocks(field), cases[i].covering) << cases[i].column;
    }

    // Columns add up.
    CField field;
    for (int y = 0; y < MaxFieldY; y++) {
        field.Field[0][y] = cases[3].column[y] == '#';
        field.Field[11][y] = cases[5].column[y] == '#';
    }
    EXPECT_EQ(CountBlanks(field), 9 + 13);
    EXPECT_EQ(CoveringBlocks(field), 1 + 1);
}

TEST(Measures, TopBlockOfPieces) {
    for (int shape = 0; shape < 7; shape++)
        EXPECT_EQ(GetTopBlock(CPiece(shape)), 3) << shape;
    CPiece bar(0);
    bar.RotatePiece(1);  // column 2, rows 0 to 3
    EXPECT_EQ(GetTopBlock(bar), 4);
    bar.RotatePiece(1);  // row 2
    EXPECT_EQ(GetTopBlock(bar), 2);
    EXPECT_EQ(GetTopBlock(CPiece()), 0);
}

TEST_F(Opponent, EmptyFieldSquareRates964EverywhereItFits) {
    PosMove rating[NumMoves];
    RateMoves(Make(EmptyRows(), 1, 2), rating);
    for (int offset = -4; offset <= 15; offset++)
        for (int turn = 0; turn < 4; turn++) {
            const PosMove& slot = rating[Slot(offset, turn)];
            if (offset >= -1 && offset <= 9) {
                EXPECT_EQ(slot.Score, 964.0) << offset;
                EXPECT_EQ(slot.X, offset);
            } else {
                EXPECT_EQ(slot.Rotation, -1) << offset;
            }
        }
    // All tie: the first slot, at the counter the search began with.
    ChooseMove(Make(EmptyRows(), 1, 2));
    EXPECT_EQ(DesiredX, -1);
    EXPECT_EQ(DesiredRot, 2);
}

TEST_F(Opponent, RatingsOfRowsHolesAndCoveringCells) {
    Rows rows = EmptyRows();
    rows[19] = "##########..";
    PosMove rating[NumMoves];
    RateMoves(Make(rows, 1), rating);
    EXPECT_EQ(rating[Slot(9, 0)].Score, 1114.0);  // completes row 19
    for (int offset = -1; offset <= 7; offset++)
        EXPECT_EQ(rating[Slot(offset, 0)].Score, 951.0) << offset;
    EXPECT_EQ(rating[Slot(8, 0)].Score, 821.0);  // a hole in column 10 under two cells
    ChooseMove(Make(rows, 1));
    EXPECT_EQ(DesiredX, 9);

    rows = EmptyRows();
    rows[19] = ".....#......";
    RateMoves(Make(rows, 1), rating);
    EXPECT_EQ(rating[Slot(4, 0)].Score, 821.0);
}

TEST_F(Opponent, LandsFromRowZeroOrOneRowHigherNeverLower) {
    // Row 2 taken over columns 0 and 1 with room below: the square at offset
    // -1 does not fit at row 0, so it is rated at row -1 above the ledge:
    // 1000 - (20 + 1 + 3)^2 - 30 x 4 new covering cells.
    Rows rows = EmptyRows();
    rows[2] = "##..........";
    PosMove rating[NumMoves];
    RateMoves(Make(rows, 1), rating);
    EXPECT_EQ(rating[Slot(-1, 0)].Score, 1000.0 - 576.0 - 120.0);
    // Row 1 taken too: no fit at row 0 or -1, and the gap below is not tried.
    rows[1] = "##..........";
    RateMoves(Make(rows, 1), rating);
    EXPECT_EQ(rating[Slot(-1, 0)].Rotation, -1);
    EXPECT_EQ(rating[Slot(0, 0)].Rotation, -1);
    EXPECT_EQ(rating[Slot(1, 0)].Score, 964.0);
}

TEST_F(Opponent, StoredCountersRunOnFromTheStartingCounter) {
    PosMove rating[NumMoves];
    RateMoves(Make(EmptyRows(), 4, 2), rating);
    int filled = 0;
    for (int i = 0; i < NumMoves; i++) {
        if (rating[i].Rotation == -1)
            continue;
        filled++;
        EXPECT_EQ(rating[i].Rotation, (2 + i % 4) % 4) << i;
    }
    EXPECT_GT(filled, 30);
}

TEST_F(Opponent, NothingFitsGivesOffsetMinusOneCounterThree) {
    // A chequered band over rows 0 to 3 stops every piece at the top, though
    // there is room below.
    Rows rows = EmptyRows();
    rows[0] = rows[2] = "#.#.#.#.#.#.";
    rows[1] = rows[3] = ".#.#.#.#.#.#";
    ChooseMove(Make(rows, 6));
    EXPECT_EQ(DesiredX, -1);
    EXPECT_EQ(DesiredRot, 3);
}

TEST(Search, FirstFilledSlotThenOnlyStrictlyGreater) {
    PosMove rating[NumMoves];
    rating[5].Score = -40.0;  // below the empty record's -1
    rating[5].X = 0;
    rating[5].Rotation = 1;
    EXPECT_EQ(BestMove(rating).Score, -40.0);
    rating[9] = rating[5];
    rating[9].Score = -7.0;
    rating[9].X = 1;
    rating[30] = rating[9];
    rating[30].X = 6;
    EXPECT_EQ(BestMove(rating).X, 1);  // the first of equals
    const PosMove none[NumMoves];
    EXPECT_EQ(BestMove(none).Rotation, -1);
}

TEST_F(Opponent, TargetDependsOnlyOnFieldPieceAndCounter) {
    Rows rows = EmptyRows();
    rows[17] = "..#.........";
    rows[18] = ".####...##..";
    rows[19] = "#######.####";
    const CPlayer base = Make(rows, 2, 1);
    const CPlayer copy = base;
    ChooseMove(base);
    const int x = DesiredX, rot = DesiredRot;
    EXPECT_TRUE(SamePlayer(base, copy));  // the caller's player stays as it was

    CPlayer other = base;
    other.NextPiece.SetPiece(0);
    other.PlayField.Score = 4500.0f;
    other.PlayField.NumLines = 57;
    other.PLevel = 5;
    other.PieceX = -1;
    other.PieceY = 9;
    DesiredX = 777;
    ChooseMove(other);
    EXPECT_EQ(DesiredX, x);
    EXPECT_EQ(DesiredRot, rot);

    DesiredX = 777;
    const CPlayer before = other;
    AI(other);
    EXPECT_TRUE(SamePlayer(other, before));
}

// The rating written out plainly, cell by cell on a scratch field, to hold
// the search's shortcuts to the same numbers.
void PlainRatings(const CPlayer& player, double (&score)[NumMoves], int (&rotation)[NumMoves]) {
    const int blanks = CountBlanks(player.PlayField);
    const int covering = CoveringBlocks(player.PlayField);
    CPiece piece = player.CurPiece;
    CField test;
    int slot = 0;
    for (int x = -4; x <= 15; x++)
        for (int turn = 0; turn < 4; turn++, slot++) {
            test = player.PlayField;
            int y = 0;
            while (test.CheckPiece(piece, x, y) && y < 30)
                y++;
            y--;
            rotation[slot] = -1;
            if (test.CheckPiece(piece, x, y)) {
                double s = 1000.0;
                test.AddPiece(piece, x, y);
                const int lines = test.NumLines;
                test.CheckLines();
                s += 150 * (test.NumLines - lines);
                s -= std::pow(20 - (y - GetTopBlock(piece)), 2.0);
                s -= 70 * (CountBlanks(test) - blanks);
                s -= 30 * (CoveringBlocks(test) - covering);
                score[slot] = s;
                rotation[slot] = piece.Rotation;
            }
            piece.RotatePiece(1);
        }
}

TEST_F(Opponent, RatingsMatchThePlainRatingOnRandomFields) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; round++) {
        Rows rows = EmptyRows();
        for (int x = 0; x < MaxFieldX; x++) {
            const int top = 4 + static_cast<int>(random() % 17);
            for (int y = top; y < MaxFieldY; y++)
                if (random() % 5 != 0)
                    rows[y][x] = '#';
        }
        // Nearly full rows, so that many placements clear some.
        for (int y = 12; y < MaxFieldY; y++)
            if (random() % 3 == 0) {
                rows[y] = std::string(MaxFieldX, '#');
                rows[y][random() % MaxFieldX] = '.';
            }
        const CPlayer player = Make(rows, static_cast<int>(random() % 7), static_cast<int>(random() % 4));
        PosMove rating[NumMoves];
        RateMoves(player, rating);
        double score[NumMoves];
        int rotation[NumMoves];
        PlainRatings(player, score, rotation);
        for (int i = 0; i < NumMoves; i++) {
            ASSERT_EQ(rating[i].Rotation, rotation[i]) << round << " slot " << i;
            if (rotation[i] != -1) {
                ASSERT_EQ(rating[i].Score, score[i]) << round << " slot " << i;
            }
        }
    }
}

// The steering's commands, applied to the real player as a game loop does.
std::vector<int> Steer(CPlayer& player, int calls) {
    std::vector<int> commands;
    for (int i = 0; i < calls; i++) {
        commands.push_back(AI(player));
        player.UpdField(commands.back());
    }
    return commands;
}

TEST_F(Opponent, SquareOnEmptyFieldGoesFiveLeftThenDrops) {
    CPlayer player = Make(EmptyRows(), 1, 3);
    EXPECT_EQ(Steer(player, 6), (std::vector<int>{0, 0, 0, 0, 0, 5}));
    EXPECT_EQ(DesiredX, 777);
    EXPECT_EQ(player.PlayField.Field[0][19], 2);  // the square stands at the left wall
    AI(player);                                   // the next piece: a new search
    EXPECT_NE(DesiredX, 777);
}

TEST_F(Opponent, TurnsOneWayUntilTheCounterMatches) {
    CPlayer player = Make(EmptyRows(), 6, 1);
    DesiredX = 4;
    DesiredRot = 0;
    EXPECT_EQ(Steer(player, 4), (std::vector<int>{3, 3, 3, 5}));
    EXPECT_EQ(player.PlayField.Field[6][19], 7);
}

TEST_F(Opponent, RefusedTurnIsAskedForAgain) {
    // The bar lies in row 1; turned it would need column 6, which is taken.
    Rows rows = EmptyRows();
    rows[3] = "......#.....";
    CPlayer player = Make(rows, 0, 0);
    DesiredX = 4;
    DesiredRot = 1;
    EXPECT_EQ(Steer(player, 4), (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(player.CurPiece.Rotation, 0);
}

TEST_F(Opponent, TargetOutlivesALockByGravity) {
    // Offset 10 is out of the square's reach: no search would choose it.
    CPlayer player = Make(EmptyRows(), 1, 0);
    DesiredX = 10;
    DesiredRot = 0;
    DesiredPieces = player.PlayField.TotPieces;
    player.PieceY = 17;
    twin.advance_ms(2000);
    ASSERT_EQ(player.UpdField(), 1);  // resting on the floor: locked
    ASSERT_EQ(player.PieceY, 0);
    player.CurPiece.SetPiece(1);
    player.CurPiece.Rotation = 0;
    EXPECT_EQ(Steer(player, 5), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(DesiredX, 10);
    EXPECT_EQ(player.PieceX, 9);
}

// The rotation counter runs on from piece to piece while each piece arrives
// unturned, so a target can be out of every later piece's reach: held for
// ever, the opponent would never search again. It is given up at the second
// lock by gravity.
TEST_F(Opponent, UnreachableTargetIsGivenUpAtTheSecondLockByGravity) {
    CPlayer player = Make(EmptyRows(), 1, 0);
    DesiredX = -3;  // no square reaches it: its cells would leave the field
    DesiredRot = 0;
    DesiredPieces = player.PlayField.TotPieces;
    for (int lock = 1; lock <= 2; lock++) {
        EXPECT_EQ(Steer(player, 6), (std::vector<int>{0, 0, 0, 0, 0, 0})) << lock;
        EXPECT_EQ(player.PieceX, -1);
        player.PieceY = 17;
        twin.advance_ms(2000);
        ASSERT_EQ(player.UpdField(), 1);  // resting on the floor: locked
        player.CurPiece.SetPiece(1);
        if (lock == 1) {
            AI(player);
            EXPECT_EQ(DesiredX, -3) << "kept through the first lock";
        }
    }
    // The third piece: a fresh search, which plays it to a place it reaches.
    const int command = AI(player);
    EXPECT_NE(DesiredX, -3);
    EXPECT_NE(DesiredX, 777);
    EXPECT_GE(DesiredX, -1);
    EXPECT_TRUE(command == 0 || command == 1 || command == 3 || command == 5);
}

// A target chosen in one game still applies to the next game's first piece.
TEST_F(Opponent, TargetFromAnotherGameStillServesTheFirstPiece) {
    CPlayer player = Make(EmptyRows(), 1, 0);
    DesiredX = 7;
    DesiredRot = 0;
    DesiredPieces = 40;  // chosen while the demonstration had locked 40 pieces
    EXPECT_EQ(Steer(player, 4), (std::vector<int>{1, 1, 1, 5}));
    EXPECT_EQ(player.PlayField.Field[8][19], 2);
}

}  // namespace
