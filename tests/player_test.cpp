// One player: commands against walls, stack and spawn, the drop clock, the
// level rule and what a move paints.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"

namespace {

// Copies the picture row by row, so pixel (x, y) stands at index y * 640 + x. Whole screens can
// then be compared with ==.
std::vector<int> Screen(const platform::HeadlessTwin& twin) {
    std::vector<int> s;
    s.reserve(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            s.push_back(twin.pixel(x, y));
    return s;
}

// A player at (160, 50) on a fresh screen; the clock shows hundredths 50,
// for which the generator deals two bars.
class Player : public ::testing::Test {
protected:
    // The clock has to be set before a test constructs its player, because the pieces are dealt
    // from the hundredths at that moment.
    void SetUp() override {
        twin.set_time_of_day(12, 0, 0, 50);
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    }
    void TearDown() override { closegraph(); }

    // Pixel inside field cell (c, r) of player p.
    int cell_pixel(const CPlayer& p, int c, int r) const {
        // A cell is 16 pixels wide and 20 high, and the offset of 8 and 10 hits its middle, away
        // from the border lines that neighbouring cells share. For a player at (160, 50), cell (4,
        // 1) is read at (180 + 64 + 8, 50 + 20 + 10) = (252, 80).
        return twin.pixel(p.PlayField.FieldX + 16 * c + 8, p.PlayField.FieldY + 20 * r + 10);
    }
    // Places the falling piece, drawn where it now stands.
    static void Place(CPlayer& p, int shape, int turns, int x, int y) {
        // The old picture has to go first, while the piece still has the shape and position it was
        // drawn with; after SetPiece the wrong cells would be erased. No check for room is made,
        // so a test can place a piece in an overlap or past the field's edge.
        p.CurPiece.ErasePiece(p.PlayField.FieldX + 16 * p.PieceX, p.PlayField.FieldY + 20 * p.PieceY);
        p.CurPiece.SetPiece(shape);
        // The turns are counted from the unturned state, so the rotation is set back before
        // RotatePiece is called.
        p.CurPiece.Rotation = 0;
        for (int i = 0; i < turns; i++)
            p.CurPiece.RotatePiece(1);
        p.PieceX = static_cast<int16_t>(x);
        p.PieceY = static_cast<int16_t>(y);
        p.CurPiece.DrawPiece(p.PlayField.FieldX + 16 * x, p.PlayField.FieldY + 20 * y);
    }

    platform::HeadlessTwin twin;
};

TEST_F(Player, NewPlayerShowsItsArea) {
    const CPlayer p(160, 50);
    // The field starts 20 pixels right of the player's own x, 160 + 20, and at the player's y.
    EXPECT_EQ(p.PlayField.FieldX, 180);
    EXPECT_EQ(p.PlayField.FieldY, 50);
    // PieceX and PieceY give the top left cell of the piece's 4 x 4 square, not its first filled
    // cell. The flat bar fills the square's second row, so at (4, 0) it shows in columns 4 to 7 of
    // row 1.
    EXPECT_EQ(p.PieceX, 4);
    EXPECT_EQ(p.PieceY, 0);
    EXPECT_EQ(p.CurPiece.pcnum, 0);
    EXPECT_EQ(p.NextPiece.pcnum, 0);
    EXPECT_EQ(p.difference, 150);
    EXPECT_EQ(p.PLevel, 1);
    EXPECT_STREQ(p.Score, "Score : 0");
    EXPECT_STREQ(p.Lines, "Lines : 0");
    EXPECT_STREQ(p.Level, "Level : 1");
    // The bar in columns 4 to 7 of row 1, and in the box's second row.
    for (int c = 0; c < 12; c++)
        EXPECT_EQ(cell_pixel(p, c, 1), c >= 4 && c <= 7 ? 1 : 0) << c;
    // The box for the next piece starts at (160 + 232, 50 + 80) and has cells of the field's size,
    // so 30 pixels down is the middle of its second row.
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(twin.pixel(160 + 232 + 16 * c + 8, 50 + 80 + 30), 1) << c;
    // Both outlines in light green.
    EXPECT_EQ(twin.pixel(179, 49), 10);
    // The outlines run one pixel outside their areas. The field is 12 * 16 = 192 wide and 20 * 20
    // = 400 high, so it spans (180, 50) to (372, 450) and the outline's corners are (179, 49) and
    // (373, 451). The box of 4 x 4 cells spans (392, 130) to (456, 210) in the same way.
    EXPECT_EQ(twin.pixel(373, 451), 10);
    EXPECT_EQ(twin.pixel(391, 129), 10);
    EXPECT_EQ(twin.pixel(457, 211), 10);
    int white = 0;
    // The range covers all three text lines, which start at y 350, 380 and 410 and are 8 pixels
    // high. It proves that something white is there; the wording is checked through the strings
    // above.
    for (int y = 350; y < 418; y++)
        for (int x = 380; x < 480; x++)
            white += twin.pixel(x, y) == 15;
    EXPECT_GT(white, 0);
}

TEST_F(Player, CommandsAgainstWallsStackAndSpawn) {
    // blocks lists filled cells as column and row. Commands 0 to 5 are left, right, down, turn
    // clockwise, turn counter-clockwise and drop; other numbers do nothing. The result is 1 while
    // the game goes on, also when a move is refused, and 0 when it has ended. screen_unchanged
    // marks the rows where the call may not change a pixel.
    struct Case {
        const char* name;
        int shape, turns, x, y;
        std::vector<std::pair<int, int>> blocks;
        int command;
        int result, x_after, y_after, rotation_after, pieces_after;
        bool screen_unchanged;
    };
    // With the flat bar at y 18 its cells are in row 19, the last one, so a further step down
    // locks it: one piece counted, the next at (4, 0). Turned once, the bar stands in the third
    // column of its square: from (4, 5) it would fill column 6, rows 5 to 8, and the block at (6,
    // 8) stops it. In the last row the bar overlaps (5, 6), is lifted one row and meets (6, 5), so
    // the game ends with y 4.
    const Case cases[] = {
        {"left", 0, 0, 4, 0, {}, 0, 1, 3, 0, 0, 0, false},
        {"left wall", 0, 0, 0, 0, {}, 0, 1, 0, 0, 0, 0, true},
        {"right", 0, 0, 4, 0, {}, 1, 1, 5, 0, 0, 0, false},
        {"right wall", 0, 0, 8, 0, {}, 1, 1, 8, 0, 0, 0, true},
        {"right into stack", 0, 0, 4, 5, {{8, 6}}, 1, 1, 4, 5, 0, 0, true},
        {"square hangs over the left edge", 1, 0, 0, 5, {}, 0, 1, -1, 5, 0, 0, false},
        {"square at the left wall", 1, 0, -1, 5, {}, 0, 1, -1, 5, 0, 0, true},
        {"down", 0, 0, 4, 0, {}, 2, 1, 4, 1, 0, 0, false},
        {"turn clockwise", 0, 0, 4, 5, {}, 3, 1, 4, 5, 1, 0, false},
        {"turn counter-clockwise", 6, 0, 4, 5, {}, 4, 1, 4, 5, 3, 0, false},
        {"turn without room", 0, 0, 4, 5, {{6, 8}}, 3, 1, 4, 5, 0, 0, true},
        {"turn against the wall", 0, 1, -2, 5, {}, 4, 1, -2, 5, 1, 0, true},
        {"unknown command", 0, 0, 4, 5, {}, 9, 1, 4, 5, 0, 0, true},
        {"negative command", 0, 0, 4, 5, {}, -1, 1, 4, 5, 0, 0, true},
        {"row 1 taken", 0, 0, 4, 5, {{0, 1}}, 0, 0, 4, 5, 0, 0, true},
        {"row 1 taken, drop", 0, 0, 4, 5, {{11, 1}}, 5, 0, 4, 5, 0, 0, true},
        {"down on the stack locks", 0, 0, 4, 17, {{7, 19}}, 2, 1, 4, 0, 0, 1, false},
        {"down on the floor locks", 0, 0, 4, 18, {}, 2, 1, 4, 0, 0, 1, false},
        {"down in an overlap ends", 0, 0, 4, 5, {{5, 6}, {5, 7}}, 2, 0, 4, 5, 0, 0, true},
        {"drop to the floor", 0, 0, 4, 0, {}, 5, 1, 4, 0, 0, 1, false},
        {"drop onto the stack", 0, 0, 4, 0, {{6, 12}}, 5, 1, 4, 0, 0, 1, false},
        {"drop from an overlap, room above", 0, 0, 4, 5, {{5, 6}}, 5, 1, 4, 0, 0, 1, false},
        {"drop from an overlap, no room", 0, 0, 4, 5, {{5, 6}, {6, 5}}, 5, 0, 4, 4, 0, 0, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // The player of the previous row is still on the screen, so it is wiped before the new one
        // draws itself.
        clearviewport();
        CPlayer p(160, 50);
        // Cells written straight into the array are not painted, so DrawField has to follow before
        // the snapshot below; otherwise a later redraw would show them as a change.
        for (const auto& b : t.blocks)
            p.PlayField.Field[b.first][b.second] = 4;
        p.PlayField.DrawField();
        Place(p, t.shape, t.turns, t.x, t.y);
        const platform::time clock_before = p.lasttime;
        const std::vector<int> before = Screen(twin);
        // Piece is compared byte by byte because a refused turn has to leave the piece's cells as
        // they were, not just its rotation number and picture.
        const std::string picture_before(reinterpret_cast<const char*>(p.CurPiece.Piece), sizeof(p.CurPiece.Piece));

        EXPECT_EQ(p.UpdField(t.command), t.result);
        EXPECT_EQ(p.PieceX, t.x_after);
        EXPECT_EQ(p.PieceY, t.y_after);
        EXPECT_EQ(p.CurPiece.Rotation, t.rotation_after);
        EXPECT_EQ(p.PlayField.TotPieces, t.pieces_after);
        // No command may restart the drop clock, not even one that locks a piece and brings in the
        // next; otherwise a player could hold off gravity by pressing keys.
        EXPECT_EQ(p.lasttime.ti_hund, clock_before.ti_hund);
        EXPECT_EQ(p.lasttime.ti_sec, clock_before.ti_sec);
        if (t.screen_unchanged) {
            EXPECT_TRUE(Screen(twin) == before);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.CurPiece.Piece), sizeof(p.CurPiece.Piece)),
                      picture_before);
        }
    }
}

TEST_F(Player, DropsLandOnTheFirstObstacleAndDealTheNextPiece) {
    CPlayer p(160, 50);
    // The falling bar covers columns 4 to 7, so the single block at (6, 12) is enough to stop it
    // in row 11.
    p.PlayField.Field[6][12] = 4;
    // The next piece is set to the square so that it can be told from the bar once it takes the
    // spawn place.
    p.NextPiece.SetPiece(1);
    EXPECT_EQ(p.UpdField(5), 1);
    // The bar's cells sit in row 11, on the obstacle, and show there.
    for (int c = 4; c <= 7; c++) {
        EXPECT_EQ(p.PlayField.Field[c][11], 1) << c;
        EXPECT_EQ(cell_pixel(p, c, 11), 1) << c;
    }
    // The square takes the spawn place; the box shows the newly dealt bar.
    EXPECT_EQ(p.CurPiece.pcnum, 1);
    // A piece shows in the colour of its shape number plus one, 1 for the bar and 2 for the
    // square. The square leaves the first column of its 4 x 4 square empty, so at x 4 it fills
    // columns 5 and 6 and cell (4, 1) stays black.
    EXPECT_EQ(cell_pixel(p, 5, 1), 2);
    EXPECT_EQ(cell_pixel(p, 4, 1), 0);
    EXPECT_EQ(p.NextPiece.pcnum, 0);
    EXPECT_EQ(twin.pixel(160 + 232 + 8, 50 + 80 + 30), 1);
}

TEST_F(Player, NewPieceOverlappingTheStackIsDrawnAfterACommandButEndsTheGameAfterGravity) {
    for (const bool by_gravity : {false, true}) {
        SCOPED_TRACE(by_gravity ? "gravity" : "command");
        clearviewport();
        CPlayer p(160, 50);
        // The square, spawned next, would cover cell (5, 2).
        p.PlayField.Field[5][2] = 4;
        p.PlayField.DrawField();
        // The bar already lies on the floor, in columns 0 to 3 of row 19, so either way of moving
        // it down locks it at once and brings in the square.
        Place(p, 0, 0, 0, 18);
        p.NextPiece.SetPiece(1);
        int result;
        if (by_gravity) {
            // 1500 ms are 150 hundredths, the full interval of level 1, so the next call without a
            // command makes a gravity step.
            twin.advance_ms(1500);
            result = p.UpdField();
        } else {
            result = p.UpdField(2);
        }
        EXPECT_EQ(p.PlayField.Field[0][19], 1);
        EXPECT_EQ(p.CurPiece.pcnum, 1);
        EXPECT_EQ(result, by_gravity ? 0 : 1);
        // After a command the square is painted over the block, so the cell shows 2. After gravity
        // the overlap is found before the square is drawn: the block's 4 stays and cell (6, 1)
        // stays black.
        EXPECT_EQ(cell_pixel(p, 5, 2), by_gravity ? 4 : 2);
        EXPECT_EQ(cell_pixel(p, 6, 1), by_gravity ? 0 : 2);
    }
}

TEST_F(Player, LockLeavingACellInRowOneEndsTheGameOnTheNextCall) {
    struct Case {
        const char* name;
        int column;  // of the stack reaching row 2
        bool by_gravity;
    };
    // The gravity case has its stack at column 0, clear of the spawn place in columns 4 to 7. Over
    // column 4 the new piece would overlap the locked one, and after gravity that ends the game in
    // the same call, whereas this test needs a 1 first and a 0 on the call after.
    const Case cases[] = {{"drop", 4, false}, {"down", 4, false}, {"gravity", 0, true}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        clearviewport();
        CPlayer p(160, 50);
        // Four filled columns out of twelve leave each row incomplete, so nothing is cleared, and
        // the bar placed on top comes to rest in row 1.
        for (int c = t.column; c < t.column + 4; c++)
            for (int r = 2; r < 20; r++)
                p.PlayField.Field[c][r] = 3;
        p.PlayField.DrawField();
        Place(p, 0, 0, t.column, 0);
        int result;
        if (t.by_gravity) {
            twin.advance_ms(1500);
            result = p.UpdField();
        } else {
            result = p.UpdField(std::string(t.name) == "drop" ? 5 : 2);
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(p.PlayField.Field[t.column][1], 1);
        // Row 1 is looked at before the command is, so the result is 0 without a command, with a
        // valid one and with an unknown one alike.
        EXPECT_EQ(p.UpdField(), 0);
        EXPECT_EQ(p.UpdField(1), 0);
        EXPECT_EQ(p.UpdField(42), 0);
    }
}

TEST_F(Player, GravityIsDueAtExactlyTheIntervalAndRestartsFromItsStep) {
    CPlayer p(160, 50);  // lasttime 12:00:00.60
    // 1490 ms are 149 hundredths, one short of the level's 150; the 10 ms added below make it
    // exactly due, so the comparison must include equality.
    twin.advance_ms(1490);
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 0);
    twin.advance_ms(10);
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 1);
    // The step has restarted the count, so a second call at the same moment must not move the
    // piece again.
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 1);
    // Commands leave the clock alone: the next step is 150 after the last.
    twin.advance_ms(700);
    EXPECT_EQ(p.UpdField(2), 1);
    EXPECT_EQ(p.PieceY, 2);
    // 700 + 790 = 1490 ms since the last gravity step, again one hundredth short. Had the down
    // command above restarted the clock, the step expected after 10 ms more would not come.
    twin.advance_ms(790);
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 2);
    twin.advance_ms(10);
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 3);
    // One step per call, however late.
    twin.advance_ms(60000);
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 4);
}

TEST_F(Player, GravityAcrossMidnightStepsAtOnceThenPacesNormally) {
    twin.set_time_of_day(23, 59, 59, 90);
    CPlayer p(160, 50);
    twin.advance_ms(200);  // 00:00:00.10
    // Only 200 ms have passed, far less than the interval, but the time of day has jumped back
    // from 23:59:59.90 to 00:00:00.10. The rule takes that as due instead of waiting for the old
    // time to come round again.
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 1);
    // The step has to store the new time of day. If lasttime still held the time before midnight,
    // each following call would step at once.
    EXPECT_EQ(p.lasttime.ti_hour, 0);
    twin.advance_ms(1490);
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 1);
    twin.advance_ms(10);
    EXPECT_EQ(p.UpdField(), 1);
    EXPECT_EQ(p.PieceY, 2);
}

// A laptop suspended mid-game, or the program stopped for minutes: the gap
// is too long for the clock rule's count, so the piece falls once at once
// and then paces normally.
TEST_F(Player, GravityAfterAGapTooLongForTheCountStepsAtOnceThenPacesNormally) {
    // 327680 ms are 32768 hundredths, the first count above 32767, the largest a signed 16-bit
    // number holds. After 3600000 ms, exactly an hour, minutes, seconds and hundredths read as
    // before, so just the hour tells the gap.
    for (long long gap_ms : {327680LL, 340000LL, 3600000LL}) {
        SCOPED_TRACE(gap_ms);
        CPlayer p(160, 50);
        twin.advance_ms(gap_ms);
        EXPECT_EQ(p.UpdField(), 1);
        EXPECT_EQ(p.PieceY, 1);
        twin.advance_ms(1490);
        EXPECT_EQ(p.UpdField(), 1);
        EXPECT_EQ(p.PieceY, 1);
        twin.advance_ms(10);
        EXPECT_EQ(p.UpdField(), 1);
        EXPECT_EQ(p.PieceY, 2);
        p.Reset();
    }
}

TEST_F(Player, LevelTable) {
    CPlayer p(160, 50);
    // Each row holds cleared lines, level and drop interval in hundredths. Every level appears
    // with both ends of its range where it has them, so a limit moved by one is caught: 20 lines
    // are still level 1, 21 are level 2.
    const int table[][3] = {
        {0, 1, 150},   {20, 1, 150},  {21, 2, 130}, {35, 2, 130},  {36, 3, 110}, {50, 3, 110},
        {51, 4, 90},   {65, 4, 90},   {66, 5, 70},  {80, 5, 70},   {81, 6, 60},  {100, 6, 60},
        {101, 7, 40},  {120, 7, 40},  {121, 8, 30}, {140, 8, 30},  {141, 9, 15}, {160, 9, 15},
        {161, 10, 10}, {180, 10, 10}, {181, 11, 5}, {5000, 11, 5},
    };
    for (const auto& row : table) {
        p.PlayField.NumLines = static_cast<int16_t>(row[0]);
        // GetLevel also sets difference, so it has to be called before the interval is checked.
        EXPECT_EQ(p.GetLevel(), row[1]) << row[0];
        EXPECT_EQ(p.difference, row[2]) << row[0];
    }
}

// True when the text row at y of the player at (160, 50) shows `text` and
// nothing else: drawing it in black leaves the row black.
bool ShowsOnly(const platform::HeadlessTwin& twin, int y, const char* text) {
    // The check uses up what it tests: the text is painted over in black and the drawing colour
    // stays black. Pixels left from an earlier, longer text survive and make it fail. Callers must
    // finish other checks on that row first.
    setcolor(0);
    outtextxy(380, y, text);
    for (int yy = y; yy < y + 8; yy++)
        for (int x = 380; x < 639; x++)
            if (twin.pixel(x, yy) != 0)
                return false;
    return true;
}

TEST_F(Player, ClearingRowsRedrawsTextsAndRaisesTheLevelInTheSameCall) {
    struct Case {
        int lines_before;
        int full_rows;
        const char* score;
        const char* lines;
        const char* level;
        int interval;
        bool level_text_redrawn;
    };
    // The cases sit on both sides of a level limit: 20 + 1 = 21 lines reach level 2, 19 + 1 = 20
    // do not, and 19 + 4 = 23 jump over the limit within one clear. From 180 + 2 = 182 the last
    // level and its interval of 5 apply.
    const Case cases[] = {
        {20, 1, "Score : 100", "Lines : 21", "Level : 2", 130, true},
        {19, 1, "Score : 100", "Lines : 20", "Level : 1", 150, false},
        {19, 4, "Score : 1000", "Lines : 23", "Level : 2", 130, true},
        {180, 2, "Score : 300", "Lines : 182", "Level : 11", 5, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.lines);
        clearviewport();
        CPlayer p(160, 50);
        for (int r = 0; r < t.full_rows; r++)
            for (int c = 0; c < 12; c++)
                p.PlayField.Field[c][19 - r] = 2;
        // This cell lies just above the full rows and so has to fall by as many rows as are
        // cleared: with four full rows it goes from row 15 to row 19.
        p.PlayField.Field[0][19 - t.full_rows] = 6;  // left after the clear
        p.PlayField.NumLines = static_cast<int16_t>(t.lines_before);
        // Recolours one pixel of the level text's first glyph: a redraw
        // would erase it.
        int mx = -1, my = -1;
        // Finds the first white pixel of the text; mx doubles as the flag that stops both loops.
        for (int y = 410; y < 418 && mx < 0; y++)
            for (int x = 380; x < 388 && mx < 0; x++)
                if (twin.pixel(x, y) == 15)
                    mx = x, my = y;
        ASSERT_GE(mx, 0);
        // Colour 9 differs from the text's white and from black, so it survives just when the
        // level text is left alone. A line from a point to itself paints that one pixel.
        setcolor(9);
        line(mx, my, mx, my);

        // Command 9 moves nothing, so the changes below come from clearing the rows alone, and the
        // piece is still at its spawn place.
        EXPECT_EQ(p.UpdField(9), 1);
        EXPECT_STREQ(p.Score, t.score);
        EXPECT_STREQ(p.Lines, t.lines);
        EXPECT_STREQ(p.Level, t.level);
        EXPECT_EQ(p.difference, t.interval);
        // The field is redrawn at once, the piece over it.
        EXPECT_EQ(p.PlayField.Field[0][19], 6);
        EXPECT_EQ(cell_pixel(p, 0, 19), 6);
        EXPECT_EQ(cell_pixel(p, 5, 1), 1);
        EXPECT_EQ(twin.pixel(mx, my) != 9, t.level_text_redrawn);
        if (!t.level_text_redrawn) {
            setcolor(15);
            line(mx, my, mx, my);
        }
        EXPECT_TRUE(ShowsOnly(twin, 350, t.score));
        EXPECT_TRUE(ShowsOnly(twin, 380, t.lines));
        EXPECT_TRUE(ShowsOnly(twin, 410, t.level));
    }
}

TEST_F(Player, ResetAndInitDataLeaveTheAreaLikeANewPlayers) {
    // The lambda's player is gone when it returns, and just the copied pixels remain as the
    // picture to match.
    const std::vector<int> fresh = [&] {
        CPlayer p(160, 50);
        return Screen(twin);
    }();
    clearviewport();
    // Hundredths 0 here and 50 again before Reset: pieces are dealt from the hundredths, so the
    // final picture can match the fresh one only if the clock shows 50 when Reset and InitData
    // run.
    twin.set_time_of_day(12, 0, 0, 0);
    CPlayer p(160, 50);
    for (int c = 0; c < 12; c++)
        p.PlayField.Field[c][19] = 5;
    p.PlayField.Field[3][18] = 5;
    for (int i = 0; i < 6; i++)
        p.UpdField(5);
    p.UpdField(0);
    ASSERT_EQ(p.PlayField.NumLines, 1);
    p.PlayField.NumLines = 30;
    p.PlayField.Field[0][19] = 7;
    // Emptying this cell keeps row 18 from being full, so the next call clears one row: 30 + 1 =
    // 31 lines, which is level 2.
    p.PlayField.Field[0][18] = 0;
    for (int c = 1; c < 12; c++)
        p.PlayField.Field[c][19] = 7;
    p.UpdField(9);
    ASSERT_EQ(p.PLevel, 2);

    twin.set_time_of_day(12, 0, 0, 50);
    p.Reset();
    p.InitData();
    EXPECT_EQ(p.PLevel, 1);
    EXPECT_EQ(p.PlayField.Score, 0.0f);
    // Comparing all pixels catches whatever the old game left behind: cells, a piece, or the
    // longer texts.
    EXPECT_TRUE(Screen(twin) == fresh);
}

TEST_F(Player, OneMoveErasesTheOldCellsAndDrawsTheNewOnes) {
    CPlayer p(160, 50);
    const std::vector<int> before = Screen(twin);
    ASSERT_EQ(p.UpdField(0), 1);
    const std::vector<int> after = Screen(twin);
    // Field cells (3..7, 1) span x 228..308, y 70..90.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // The limits are inclusive because neighbouring cells share their border lines: x 308
            // is the right edge of column 7, 180 + 16 * 8, and y 90 the lower edge of row 1.
            const bool in_move = x >= 228 && x <= 308 && y >= 70 && y <= 90;
            if (!in_move) {
                ASSERT_EQ(after[y * 640 + x], before[y * 640 + x]) << x << "," << y;
            }
        }
    for (int c = 3; c <= 6; c++)
        EXPECT_EQ(cell_pixel(p, c, 1), 1) << c;
    // The vacated cell is black right up to the outline it shares.
    for (int y = 70; y <= 90; y++)
        for (int x = 293; x <= 308; x++)
            EXPECT_EQ(twin.pixel(x, y), 0) << x << "," << y;
    // x 292 is 180 + 16 * 7, the line between columns 6 and 7. It must stay, as it is now the
    // right edge of the bar's last cell; erasing after drawing would wipe it out.
    for (int y = 70; y <= 90; y++)
        EXPECT_EQ(twin.pixel(292, y), 8) << y;
    EXPECT_EQ(twin.pixel(228, 70), 8);
}

TEST_F(Player, EqualHundredthsDealEqualPieces) {
    // Steps through 15 values, 0 to 98. The clock is set again for each pair, so both players are
    // dealt from the same hundredths and differ only in their place on the screen.
    for (int hund = 0; hund < 100; hund += 7) {
        twin.set_time_of_day(10, 0, 0, hund);
        const CPlayer a(0, 50);
        const CPlayer b(310, 50);
        EXPECT_EQ(a.CurPiece.pcnum, b.CurPiece.pcnum);
        EXPECT_EQ(a.NextPiece.pcnum, b.NextPiece.pcnum);
        EXPECT_GE(a.CurPiece.pcnum, 0);
        EXPECT_LE(a.CurPiece.pcnum, 6);
    }
}

}  // namespace
