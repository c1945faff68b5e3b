// The field paints only the cells whose picture changed, and the screen
// shows exactly what painting every cell each time would have shown.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"
#include "playfield/cfield.h"

namespace {

class ShownField : public ::testing::Test {
protected:
    void SetUp() override {
        DesiredX = 777;
        DesiredRot = 0;
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    }
    void TearDown() override {
        DesiredX = 777;
        DesiredRot = 0;
        closegraph();
    }

    platform::HeadlessTwin twin;
};

// The first pixel, as "x,y", where the w x h box at (x, y) differs from the
// one dx pixels to its right; empty when they are alike.
std::string Difference(int x, int y, int w, int h, int dx) {
    const uint8_t* px = platform::device().screen.pixels();
    for (int yy = y; yy < y + h; yy++) {
        const uint8_t* row = px + yy * platform::ScreenWidth;
        if (std::memcmp(row + x, row + x + dx, w) != 0) {
            for (int xx = x; xx < x + w; xx++)
                if (row[xx] != row[xx + dx])
                    return std::to_string(xx) + "," + std::to_string(yy);
        }
    }
    return "";
}

bool SameGame(const CPlayer& a, const CPlayer& b) {
    return std::memcmp(a.PlayField.Field, b.PlayField.Field, sizeof a.PlayField.Field) == 0 && a.PieceX == b.PieceX &&
           a.PieceY == b.PieceY && std::memcmp(a.CurPiece.Piece, b.CurPiece.Piece, sizeof a.CurPiece.Piece) == 0 &&
           a.NextPiece.pcnum == b.NextPiece.pcnum && a.PlayField.Score == b.PlayField.Score;
}

// Two players deal alike when they deal at the same moment, so one game is
// played twice side by side: on the left as the program plays it, on the
// right by a player whose field forgets the screen before every call, so
// that each of its field drawings paints every cell, as they all once did.
// Far enough apart that the left player's texts never reach the right's
// field; the fields with their frames and the next pieces are compared.
struct SideBySide {
    enum { Dx = 320 };
    SideBySide() : played(0, 50), reference(Dx, 50) {}

    // One call on both: UpdField(command), or the gravity step for -1.
    // Fails unless both games and both pictures are still alike.
    ::testing::AssertionResult Call(int command, int* alive) {
        reference.PlayField.ForgetScreen();
        *alive = command >= 0 ? played.UpdField(command) : played.UpdField();
        const int other = command >= 0 ? reference.UpdField(command) : reference.UpdField();
        if (*alive != other || !SameGame(played, reference)) {
            return ::testing::AssertionFailure() << "the two games went apart";
        }
        std::string at = Difference(19, 49, 195, 403, Dx);
        if (at.empty()) {
            at = Difference(231, 79, 67, 83, Dx);
        }
        if (!at.empty()) {
            return ::testing::AssertionFailure() << "the pictures differ at " << at;
        }
        return ::testing::AssertionSuccess();
    }
    void Restart() {
        played.Reset();
        played.InitData();
        reference.Reset();
        reference.InitData();
    }

    CPlayer played;
    CPlayer reference;
};

// Written straight into the grid, and so not drawn until the field is: the
// rows where the falling piece would land on an empty floor are full but
// for its cells, so that it clears them.
void FillAroundLanding(CPlayer& p) {
    CField& f = p.PlayField;
    for (int c = 0; c < MaxFieldX; c++)
        for (int r = 0; r < MaxFieldY; r++)
            f.Field[c][r] = 0;
    int y = p.PieceY;
    while (f.CheckPiece(p.CurPiece, p.PieceX, y + 1))
        y++;
    for (int b = 0; b < 4; b++) {
        bool row = false;
        for (int a = 0; a < 4; a++)
            row = row || p.CurPiece.Piece[a][b] != 0;
        for (int c = 0; c < MaxFieldX && row; c++) {
            const int a = c - p.PieceX;
            if (a < 0 || a > 3 || p.CurPiece.Piece[a][b] == 0)
                f.Field[c][y + b] = static_cast<int16_t>(1 + (c + b) % 7);
        }
    }
}

// Games of every kind, each ending in a restart in place as the menu's
// does, compared after every call.
TEST_F(ShownField, EveryPassShowsWhatRedrawingTheWholeFieldWouldShow) {
    SideBySide two;
    std::mt19937 random(20);
    // The share of passes (percent) that take the computer's command and
    // that take a random key (a hard drop only with `drops`), and the rows
    // cleared before, for the pace; the rest of the passes leave the piece
    // to gravity.
    struct Game {
        int computer;
        int keys;
        bool drops;
        int16_t lines;
        bool fill;  // each new piece finds the rows it would land in full but for itself
    };
    const Game games[] = {
        {100, 0, false, 0, false},   // the computer alone, as in the menu
        {0, 0, false, 175, true},    // gravity locks that clear rows
        {0, 30, false, 0, false},    // keys: soft drops lock, turns at walls
        {0, 0, false, 0, false},     // gravity alone, to its end
        {90, 10, true, 175, false},  // fast, with stray keys
    };
    int clears = 0, gravity_locks = 0, gravity_clears = 0, ends = 0;
    for (const Game& g : games) {
        SCOPED_TRACE(&g - games);
        two.played.PlayField.NumLines = two.reference.PlayField.NumLines = g.lines;
        int16_t prepared = -1;
        for (int pass = 0; pass < 4000; pass++) {
            SCOPED_TRACE(pass);
            twin.advance_ms(10 + random() % 120);
            if (g.fill && two.played.PlayField.TotPieces != prepared) {
                prepared = two.played.PlayField.TotPieces;
                FillAroundLanding(two.played);
                two.reference.PlayField = two.played.PlayField;
            }
            int command = -1;
            const int roll = random() % 100;
            if (roll < g.computer) {
                command = AI(two.played);
            } else if (roll < g.computer + g.keys) {
                const int keys[] = {0, 1, 2, 3, 4, 9, 5};
                command = keys[random() % (g.drops ? 7 : 6)];
            }
            const float score = two.played.PlayField.Score;
            int alive = 1;
            if (command >= 0) {
                ASSERT_TRUE(two.Call(command, &alive)) << "command " << command;
            }
            if (alive) {
                const int16_t pieces = two.played.PlayField.TotPieces;
                const float before = two.played.PlayField.Score;
                ASSERT_TRUE(two.Call(-1, &alive)) << "gravity";
                gravity_locks += two.played.PlayField.TotPieces != pieces;
                gravity_clears += two.played.PlayField.TotPieces != pieces && two.played.PlayField.Score != before;
            }
            clears += two.played.PlayField.Score != score;
            if (!alive) {
                ends++;
                break;
            }
        }
        two.Restart();
        ASSERT_EQ(Difference(19, 49, 280, 403, SideBySide::Dx), "") << "after the restart";
    }
    // The games did what they are here for.
    EXPECT_GT(clears, 40);
    EXPECT_GT(gravity_locks, 100);
    EXPECT_GT(gravity_clears, 20);
    EXPECT_GE(ends, 4);
}

// After a lock by a command the new piece is drawn over the stack; moved
// out, it leaves the stack's cells blackened until the field is drawn,
// which shows them again, even where they have the piece's own colour.
TEST_F(ShownField, CellsUnderANewPieceShowAgainOnceTheFieldIsDrawn) {
    twin.set_time_of_day(12, 0, 0, 50);  // two bars
    SideBySide two;
    for (CPlayer* p : {&two.played, &two.reference}) {
        // The L, colour 5, comes next: its stem will cover these two.
        p->NextPiece.SetPiece(4);
        p->PlayField.Field[5][2] = 5;
        p->PlayField.Field[5][3] = 5;
        p->PlayField.DrawField();
    }
    int alive = 1;
    // The bar to the left wall and down; the L, spawned over the stack,
    // one column to the right.
    for (int command : {0, 0, 0, 0, 5, 1}) {
        ASSERT_TRUE(two.Call(command, &alive)) << command;
        ASSERT_EQ(alive, 1);
    }
    ASSERT_EQ(two.played.CurPiece.pcnum, 4);
    ASSERT_EQ(two.played.PieceX, 5);
    const auto centre = [&](int c, int r) { return twin.pixel(20 + 16 * c + 8, 50 + 20 * r + 10); };
    EXPECT_EQ(centre(5, 2), 0);
    EXPECT_EQ(centre(5, 3), 0);
    // The L falls to the floor and locks there by gravity, which draws the
    // field.
    const int16_t pieces = two.played.PlayField.TotPieces;
    while (two.played.PlayField.TotPieces == pieces) {
        twin.advance_ms(1500);
        ASSERT_TRUE(two.Call(-1, &alive));
        ASSERT_EQ(alive, 1);
    }
    EXPECT_EQ(centre(5, 2), 5);
    EXPECT_EQ(centre(5, 3), 5);
}

// Whatever was drawn on the cells before (pieces drawn and erased over
// filled and empty cells, touching each other, off the grid), drawing the
// field leaves its area as painting every cell on a blank screen would,
// and drawing it again unchanged paints nothing at all.
TEST_F(ShownField, DrawingAfterAnyPiecesShowsTheGridAndNothingElse) {
    CField field(20, 40);
    CField whole(340, 40);
    std::mt19937 random(7);
    // Mostly what pieces leave; now and then values beyond the palette,
    // which draw in the colour they wrap to (16 is black inside its outline).
    const int16_t values[] = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 16, -3, 17};
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE(round);
        for (int c = 0; c < MaxFieldX; c++)
            for (int r = 0; r < MaxFieldY; r++)
                if (random() % 4 == 0)
                    field.Field[c][r] = values[random() % 15];
        for (int i = random() % 6; i > 0; i--) {
            CPiece piece(static_cast<int>(random() % 7));
            for (int t = random() % 4; t > 0; t--)
                piece.RotatePiece(1);
            const int x = -3 + static_cast<int>(random() % 15);
            const int y = -3 + static_cast<int>(random() % 22);
            const bool drawn = random() % 2 == 0;
            if (drawn)
                piece.DrawPiece(field.FieldX + 16 * x, field.FieldY + 20 * y);
            else
                piece.ErasePiece(field.FieldX + 16 * x, field.FieldY + 20 * y);
            field.NotePiece(piece, x, y, drawn);
        }
        field.DrawField();
        whole = field;  // the grid only
        whole.ForgetScreen();
        const int blank[10] = {340, 40, 532, 40, 532, 440, 340, 440, 340, 40};
        setfillstyle(SOLID_FILL, 0);
        setcolor(0);
        fillpoly(5, blank);
        whole.DrawField();
        ASSERT_EQ(Difference(20, 40, 193, 401, 320), "");

        std::vector<platform::Area> changes;
        platform::device().screen.take_changes(&changes);
        field.DrawField();
        ASSERT_FALSE(platform::device().screen.drawn());
    }
}

// Texts written over the field (the results) are no part of what the field
// knows it shows: the next drawing of the field paints every cell again,
// as it always did.
TEST_F(ShownField, AfterTheResultsTheFieldPaintsEveryCellAgain) {
    CPlayer p(160, 50);
    for (int c = 0; c < MaxFieldX; c++)
        p.PlayField.Field[c][19] = 3;
    p.PlayField.Field[2][18] = 5;
    p.PlayField.DrawField();

    p.PrintData("Player", -1);
    p.PlayField.DrawField();
    std::vector<int> shown;
    for (int y = 50; y <= 450; y++)
        for (int x = 180; x <= 372; x++)
            shown.push_back(twin.pixel(x, y));
    clearviewport();
    CField whole(180, 50);
    whole = p.PlayField;
    whole.DrawField();
    int differing = 0;
    for (int y = 50, i = 0; y <= 450; y++)
        for (int x = 180; x <= 372; x++, i++)
            differing += shown[i] != twin.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

}  // namespace
