// Pieces and the field: shapes, turns, the fit test, clearing rows, copying.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "playfield/cfield.h"
#include "playfield/cpiece.h"

namespace {

// Rows 0 to 3 top to bottom, each as columns 0 to 3, '#' filled.
std::string Picture(const CPiece& p) {
    // Cells are read as Piece[column][row], so rows form the outer loop to get text that reads
    // like the shape. The result is always 19 characters: 16 cells and a slash before each row but
    // the first.
    std::string s;
    for (int r = 0; r < 4; r++) {
        if (r > 0)
            s += '/';
        for (int c = 0; c < 4; c++)
            s += p.Piece[c][r] ? '#' : '.';
    }
    return s;
}

// Checks the cell values that Picture flattens to '#'. Zero cells are skipped, so a piece with no
// filled cells passes for any v; the shape has to be checked separately.
bool OnlyValue(const CPiece& p, int v) {
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            if (p.Piece[c][r] != 0 && p.Piece[c][r] != v)
                return false;
    return true;
}

TEST(Piece, ShapesAndQuarterTurnsMatchThePictures) {
    struct Case {
        const char* loaded;
        const char* clockwise;
        const char* counter;
    };
    // The index is the piece number. A clockwise turn takes column c, row r to column 3 - r, row
    // c: the bar in row 1 moves to column 2, and counter-clockwise to column 1.
    const Case cases[7] = {
        {"..../####/..../....", "..#./..#./..#./..#.", ".#../.#../.#../.#.."},
        {"..../.##./.##./....", "..../.##./.##./....", "..../.##./.##./...."},
        {"..../.#../.##./..#.", "..../.##./##../....", "..../..##/.##./...."},
        {"..../..#./.##./.#..", "..../##../.##./....", "..../.##./..##/...."},
        {"..../.#../.#../.##.", "..../###./#.../....", "..../...#/.###/...."},
        {"..../..#./..#./.##.", "..../#.../###./....", "..../.###/...#/...."},
        {"..../..#./.###/....", "..../.#../.##./.#..", "..#./.##./..#./...."},
    };
    for (int n = 0; n < 7; n++) {
        SCOPED_TRACE("piece " + std::to_string(n));
        const CPiece loaded(n);
        EXPECT_EQ(Picture(loaded), cases[n].loaded);
        // Filled cells hold the piece number plus one, which leaves 0 free to mean an empty cell
        // even for piece 0.
        EXPECT_TRUE(OnlyValue(loaded, n + 1));
        EXPECT_EQ(loaded.pcnum, n);
        EXPECT_EQ(loaded.Rotation, 0);

        CPiece cw = loaded;
        cw.RotatePiece(1);
        EXPECT_EQ(Picture(cw), cases[n].clockwise);
        EXPECT_TRUE(OnlyValue(cw, n + 1));
        EXPECT_EQ(cw.Rotation, 1);

        CPiece ccw = loaded;
        // Argument 0 turns counter-clockwise, and the counter wraps from 0 to 3 instead of going
        // negative.
        ccw.RotatePiece(0);
        EXPECT_EQ(Picture(ccw), cases[n].counter);
        EXPECT_EQ(ccw.Rotation, 3);

        // Back and forth, and four turns one way, give the loaded piece.
        cw.RotatePiece(0);
        EXPECT_EQ(Picture(cw), cases[n].loaded);
        EXPECT_EQ(cw.Rotation, 0);
        // Four turns in either direction end at the start, so this checks that the counter wraps
        // back to 0, not which way a 7 turns.
        CPiece four = loaded;
        for (int i = 0; i < 4; i++)
            four.RotatePiece(7);
        EXPECT_EQ(Picture(four), cases[n].loaded);
        EXPECT_EQ(four.Rotation, 0);
    }
}

TEST(Piece, NewShapeKeepsTheTurnCounterAndUnknownNumbersKeepTheCells) {
    const CPiece empty;
    EXPECT_EQ(Picture(empty), "..../..../..../....");
    EXPECT_EQ(empty.pcnum, -1);
    EXPECT_EQ(empty.Rotation, 0);

    CPiece p(0);
    p.RotatePiece(1);
    p.RotatePiece(1);
    // The new shape arrives unturned while Rotation stays at 2 from the bar, so after SetPiece the
    // counter no longer describes how the cells are turned.
    p.SetPiece(3);
    EXPECT_EQ(Picture(p), "..../..#./.##./.#..");
    EXPECT_EQ(p.Rotation, 2);

    // An unknown number still replaces pcnum although the cells remain those of piece 3. By
    // contrast, -1 empties the grid.
    p.SetPiece(9);
    EXPECT_EQ(Picture(p), "..../..#./.##./.#..");
    EXPECT_EQ(p.pcnum, 9);
    p.SetPiece(-1);
    EXPECT_EQ(Picture(p), "..../..../..../....");
    EXPECT_EQ(p.Rotation, 2);
}

TEST(Field, FitTestBounds) {
    CField blocked;
    blocked.Field[5][10] = 3;
    struct Case {
        int piece;
        int turns;  // clockwise
        int x, y;
        const CField* field;
        int fits;
    };
    const CField empty;
    // x and y place the top left corner of the 4 by 4 grid, and only filled cells count. The bar
    // at x 8 ends in column 11, the last one; at 9 it would need column 12. The square has an
    // empty column on either side, so it still fits at -1 and 9. On the blocked field the bar at
    // 2,9 covers columns 2 to 5 of row 10 and hits the filled cell.
    const Case cases[] = {
        {0, 0, 0, 0, &empty, 1},        {0, 0, 8, 0, &empty, 1},   {0, 0, -1, 0, &empty, 0},  {0, 0, 9, 0, &empty, 0},
        {1, 0, -1, 0, &empty, 1},       {1, 0, 9, 0, &empty, 1},   {1, 0, -2, 0, &empty, 0},  {1, 0, 10, 0, &empty, 0},
        {0, 1, -2, 0, &empty, 1},       {0, 1, 9, 0, &empty, 1},   {0, 1, 10, 0, &empty, 0},  {0, 1, 0, 16, &empty, 1},
        {0, 1, 0, 17, &empty, 0},       {0, 0, 0, 18, &empty, 1},  {0, 0, 0, 19, &empty, 0},  {4, 0, 3, 16, &empty, 1},
        {4, 0, 3, 17, &empty, 0},       {0, 0, 2, 9, &blocked, 0}, {0, 0, 2, 8, &blocked, 1}, {0, 0, 6, 9, &blocked, 1},
        {0, 0, 1000, -1000, &empty, 0},
    };
    for (const Case& t : cases) {
        CPiece p(t.piece);
        for (int i = 0; i < t.turns; i++)
            p.RotatePiece(1);
        EXPECT_EQ(t.field->CheckPiece(p, t.x, t.y), t.fits)
            << "piece " << t.piece << " turned " << t.turns << " at " << t.x << "," << t.y;
    }
    // Every loaded shape has row 0 empty and something in row 1. At y -1 that row lands in field
    // row 0; at -2 it would be above the field, which is refused.
    for (int n = 0; n < 7; n++) {
        EXPECT_EQ(empty.CheckPiece(CPiece(n), 4, 0), 1) << n;
        EXPECT_EQ(empty.CheckPiece(CPiece(n), 4, -1), 1) << n;
        EXPECT_EQ(empty.CheckPiece(CPiece(n), 4, -2), 0) << n;
    }
}

TEST(Field, AddPieceCountsEveryCallAndWritesOnlyWhatFits) {
    CField f;
    // Piece 2 has cells at 1,1 1,2 2,2 and 2,3, so adding 16 to the rows gives the four cells
    // checked below, each holding 2 + 1.
    EXPECT_EQ(f.AddPiece(CPiece(2), 0, 16), 1);
    EXPECT_EQ(f.Field[1][17], 3);
    EXPECT_EQ(f.Field[1][18], 3);
    EXPECT_EQ(f.Field[2][18], 3);
    EXPECT_EQ(f.Field[2][19], 3);
    const CField before = f;
    // Overlaps the piece just added, then hangs below the floor.
    EXPECT_EQ(f.AddPiece(CPiece(0), 0, 17), 0);
    EXPECT_EQ(f.AddPiece(CPiece(0), 4, 19), 0);
    // The two refused calls return 0 but still raise the counter, so TotPieces counts attempts and
    // not pieces on the field.
    EXPECT_EQ(f.TotPieces, 3);
    for (int c = 0; c < MaxFieldX; c++)
        for (int r = 0; r < MaxFieldY; r++)
            EXPECT_EQ(f.Field[c][r], before.Field[c][r]);
}

// Builds a field from rows given bottom-up: 'F' a full row, 'P' a row with
// one gap at column 5, '.' an empty row.
CField Stack(const std::string& rows_from_bottom) {
    CField f;
    for (size_t i = 0; i < rows_from_bottom.size(); i++) {
        // Character 0 is the floor, row 19, and each further character goes one row up.
        const int r = MaxFieldY - 1 - static_cast<int>(i);
        for (int c = 0; c < MaxFieldX; c++) {
            // The value runs from 1 to 7 by column and is never 0, so a written cell always counts
            // as filled.
            if (rows_from_bottom[i] == 'F' || (rows_from_bottom[i] == 'P' && c != 5))
                f.Field[c][r] = 1 + c % 7;
        }
    }
    return f;
}

TEST(Field, ClearingRowsScoresByRowsPerCall) {
    struct Case {
        const char* rows;
        int removed;
        float points;
        const char* left;
    };
    // Points depend on how many rows one call removes, adjacent or not: FPF earns the same 300 as
    // two touching rows. Five rows are removed and counted as lines but score nothing.
    const Case cases[] = {
        {"", 0, 0.0f, ""},
        {"P", 0, 0.0f, "P"},
        {"F", 1, 100.0f, ""},
        {"FFP", 2, 300.0f, "P"},
        {"FPF", 2, 300.0f, "P"},
        {"FPFP", 2, 300.0f, "PP"},
        {"FFF", 3, 500.0f, ""},
        {"FFFF", 4, 1000.0f, ""},
        {"PFFFFP", 4, 1000.0f, "PP"},
        {"FFFFF", 5, 0.0f, ""},
        {"FPFPFPFP", 4, 1000.0f, "PPPP"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.rows);
        CField f = Stack(t.rows);
        // Starting from nonzero totals shows that CheckLines adds to them: FFP must end at 9 lines
        // and 350 points.
        f.NumLines = 7;
        f.Score = 50.0f;
        f.CheckLines();
        EXPECT_EQ(f.NumLines, 7 + t.removed);
        EXPECT_EQ(f.Score, 50.0f + t.points);
        const CField expected = Stack(t.left);
        for (int c = 0; c < MaxFieldX; c++)
            for (int r = 0; r < MaxFieldY; r++) {
                // Only filled against empty is compared here; the values travelling with their
                // rows are checked in the next test.
                EXPECT_EQ(f.Field[c][r] != 0, expected.Field[c][r] != 0) << c << "," << r;
            }
    }
}

TEST(Field, RowsMoveDownWithTheirCells) {
    CField f = Stack("F");
    f.Field[3][18] = 6;
    f.Field[3][0] = 2;
    // Row 19 is full and goes, so every row above drops by one: the 6 from row 18 to 19, the 2
    // from row 0 to 1. The top row is left empty.
    f.CheckLines();
    EXPECT_EQ(f.Field[3][19], 6);
    EXPECT_EQ(f.Field[3][1], 2);
    EXPECT_EQ(f.Field[3][0], 0);
    EXPECT_EQ(f.Field[3][18], 0);
}

TEST(Field, AssignmentCopiesTheGridOnlyWhileCopyingCopiesEverything) {
    CField source(100, 60);
    source.Field[0][0] = 4;
    source.Field[11][19] = 7;
    source.NumLines = 12;
    source.TotPieces = 40;
    source.Score = 1300.0f;

    CField target(300, 80);
    // This cell is empty in source, so the assignment has to overwrite it with 0 as well as bring
    // in the filled cells.
    target.Field[5][5] = 2;
    target.NumLines = 3;
    target.TotPieces = 9;
    target.Score = 100.0f;
    target = source;
    for (int c = 0; c < MaxFieldX; c++)
        for (int r = 0; r < MaxFieldY; r++)
            EXPECT_EQ(target.Field[c][r], source.Field[c][r]);
    EXPECT_EQ(target.FieldX, 300);
    EXPECT_EQ(target.FieldY, 80);
    EXPECT_EQ(target.NumLines, 3);
    EXPECT_EQ(target.TotPieces, 9);
    EXPECT_EQ(target.Score, 100.0f);

    // Construction from another field takes position and totals too, unlike the assignment above.
    // Replacing one form with the other changes which numbers a field ends up with.
    const CField copy(source);
    EXPECT_EQ(copy.FieldX, 100);
    EXPECT_EQ(copy.FieldY, 60);
    EXPECT_EQ(copy.NumLines, 12);
    EXPECT_EQ(copy.TotPieces, 40);
    EXPECT_EQ(copy.Score, 1300.0f);
    EXPECT_EQ(copy.Field[11][19], 7);
}

// Drawing needs graphics mode, opened before each test and closed after it. The twin is a member,
// so it exists before initgraph runs and outlives closegraph; its pixels are what the checks read.
class FieldDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
    }
    void TearDown() override { closegraph(); }
    platform::HeadlessTwin twin;
};

TEST_F(FieldDrawing, CellsPiecesAndFieldPaintWhereTheyShould) {
    // A block spans 17 by 21 pixels, both edges included, with a border in colour 8. Cells sit 16
    // by 20 apart, so neighbours share a border line.
    DrawBlock(100, 100, 4);
    EXPECT_EQ(twin.pixel(100, 100), 8);
    EXPECT_EQ(twin.pixel(116, 120), 8);
    EXPECT_EQ(twin.pixel(108, 110), 4);
    EXPECT_EQ(twin.pixel(117, 110), 0);

    // The bar as loaded: row 1 of its grid, columns 0 to 3.
    const CPiece bar(0);
    bar.DrawPiece(200, 200);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(twin.pixel(208 + 16 * c, 230), 1) << c;
    EXPECT_EQ(twin.pixel(208, 210), 0);
    bar.ErasePiece(200, 200);
    // Four cells from x 200 end at 200 + 4 * 16 = 264, so the range takes in the last right
    // border.
    for (int x = 200; x <= 264; x++)
        EXPECT_EQ(twin.pixel(x, 230), 0) << x;

    // A field repaints its whole area, empty cells black over anything.
    setfillstyle(SOLID_FILL, 14);
    setcolor(14);
    // Five points, the last repeating the first to close the outline. It starts 10 pixels left of
    // and above the field, leaving colour 14 there to show any painting outside.
    const int square[10] = {20, 40, 220, 40, 220, 460, 20, 460, 20, 40};
    fillpoly(5, square);
    CField f(30, 50);
    f.Field[11][19] = 5;
    f.DrawField();
    for (int y = 50; y <= 450; y++)
        for (int x = 30; x <= 222; x++) {
            // Cell 11,19 starts at x 30 + 11 * 16 = 206 and y 50 + 19 * 20 = 430. Its border is 8
            // and its inside 5; everything else in the field must be 0.
            const int expected = (x >= 206 && y >= 430) ? (x == 206 || x == 222 || y == 430 || y == 450 ? 8 : 5) : 0;
            ASSERT_EQ(twin.pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(twin.pixel(29, 50), 14);
    EXPECT_EQ(twin.pixel(30, 49), 14);
}

}  // namespace
