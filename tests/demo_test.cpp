// The demonstration game beside the main menu: its pace, its restart in
// place, and many games of the computer playing alone.
#include "shell/demo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ai/ai.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/menu.h"

namespace {

// Turns of 10 ms: 22 simulated minutes, some games of the computer alone.
const long long SoakTurns = 132000;

class Demo : public ::testing::Test {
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

    // Demonstration cells on screen: field cells whose centre is coloured.
    int CellsShown() const {
        int cells = 0;
        for (int c = 0; c < MaxFieldX; c++)
            for (int r = 0; r < MaxFieldY; r++)
                cells += twin.pixel(339 + 16 * c + 8, 50 + 20 * r + 10) != 0;
        return cells;
    }

    int Count(int colour, int x, int y, int w, int h) const {
        int n = 0;
        for (int yy = y; yy < y + h; yy++)
            for (int xx = x; xx < x + w; xx++)
                n += twin.pixel(xx, yy) == colour;
        return n;
    }

    platform::HeadlessTwin twin;
};

TEST_F(Demo, StepsEveryFifteenHundredthsAndNeverInBursts) {
    CDemoGame demo;
    demo.TakeReferenceTime();
    demo.Start();
    // A target to the left of every piece's reach: each step is one move left.
    DesiredX = -4;
    DesiredRot = demo.Player().CurPiece.Rotation;
    std::vector<long long> moves;
    int x = demo.Player().PieceX;
    for (int ms = 1; ms <= 500; ms++) {
        twin.advance_ms(1);
        demo.Turn();
        if (demo.Player().PieceX != x) {
            moves.push_back(twin.now_ms());
            x = demo.Player().PieceX;
        }
    }
    EXPECT_EQ(moves, (std::vector<long long>{150, 300, 450}));

    // A long pass still gives one step.
    twin.advance_ms(1000);
    demo.Turn();
    EXPECT_EQ(demo.Player().PieceX, x - 1);
    demo.End();
}

// Pixels a text of the 8 x 8 font sets.
int Ink(const char* text) {
    int n = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
        for (int row = 0; row < 8; row++)
            for (int bit = 0; bit < 8; bit++)
                n += (platform::Font8x8[*c][row] >> bit) & 1;
    return n;
}

// Left to itself the demonstration's game ends within half an hour of play;
// the menu stays and the demonstration starts over in place, with nothing
// of the previous game left: the field holds only the new falling piece
// (four cells of one colour) and the texts read as at the start.
TEST_F(Demo, GameOverRestartsInPlaceAndTheMenuStays) {
    int most = 0, restarted_at = -1, highlight = -1;
    std::set<int> colours_after;
    int cells_after = -1, texts_ink = -1;
    for (int s = 1; s <= 1800; s++) {
        twin.call(
            [&, s] {
                const int shown = CellsShown();
                if (restarted_at < 0) {
                    if (most > 20 && shown <= 4) {
                        restarted_at = s;
                        cells_after = shown;
                        for (int c = 0; c < MaxFieldX; c++)
                            for (int r = 0; r < MaxFieldY; r++)
                                if (twin.pixel(339 + 16 * c + 8, 50 + 20 * r + 10) != 0)
                                    colours_after.insert(twin.pixel(339 + 16 * c + 8, 50 + 20 * r + 10));
                        texts_ink = Count(15, 539, 350, 100, 68);
                        highlight = Count(10, 50, 150, 120, 8);
                    }
                    most = std::max(most, shown);
                }
            },
            1000);
    }
    twin.keys(std::string("\0P", 2), 10);
    twin.keys("\r", 10);
    EXPECT_EQ(menu(), 1);
    EXPECT_FALSE(twin.ran_dry());
    ASSERT_GT(restarted_at, 0) << "most cells shown " << most;
    EXPECT_EQ(cells_after, 4);
    EXPECT_EQ(colours_after.size(), 1u);
    EXPECT_EQ(texts_ink, Ink("Score : 0") + Ink("Lines : 0") + Ink("Level : 1"));
    EXPECT_GT(highlight, 0);
}

// The computer playing alone game after game, checked as it goes: its piece
// always inside the field, its target a column it can aim at. Under the
// sanitizers this also catches any read outside a grid.
TEST_F(Demo, ManyGamesAlone) {
    CDemoGame demo;
    demo.TakeReferenceTime();
    demo.Start();
    int restarts = 0;
    int lines = 0;
    int cells = 0;
    for (long long turn = 0; turn < SoakTurns; turn++) {
        twin.advance_ms(10);
        demo.Turn();
        const CPlayer& p = demo.Player();
        if (turn % 10 == 0) {
            int now = 0;
            for (int x = 0; x < MaxFieldX; x++)
                for (int y = 0; y < MaxFieldY; y++) {
                    ASSERT_TRUE(p.PlayField.Field[x][y] >= 0 && p.PlayField.Field[x][y] <= 7);
                    now += p.PlayField.Field[x][y] != 0;
                }
            if (p.PlayField.NumLines < lines || (now == 0 && cells >= 30))
                restarts++;
            lines = p.PlayField.NumLines;
            cells = now;
        }
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                if (p.CurPiece.Piece[a][b] != 0) {
                    ASSERT_TRUE(p.PieceX + a >= 0 && p.PieceX + a < MaxFieldX) << turn;
                    ASSERT_TRUE(p.PieceY + b >= 0 && p.PieceY + b < MaxFieldY) << turn;
                }
        ASSERT_TRUE(DesiredX == 777 || (DesiredX >= -2 && DesiredX <= 11)) << DesiredX;
        ASSERT_TRUE(DesiredRot >= 0 && DesiredRot <= 3) << DesiredRot;
    }
    EXPECT_GE(restarts, 2);
    demo.End();
}

}  // namespace
