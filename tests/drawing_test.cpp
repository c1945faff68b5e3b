// Pixel footprints of the drawing operations on the shared frame buffer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "playfield/cfield.h"
#include "playfield/cpiece.h"

namespace {

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    void TearDown() override { closegraph(); }

    // Counts the pixels of colour c inside [x0, x1] x [y0, y1].
    int count(int c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                n += twin.pixel(x, y) == c;
        return n;
    }
    int count_screen(int c) const { return count(c, 0, 0, 639, 479); }

    platform::HeadlessTwin twin;
};

void draw_cell(int x, int y, int outline, int fill) {
    const int pts[10] = {x, y, x + 16, y, x + 16, y + 20, x, y + 20, x, y};
    setfillstyle(SOLID_FILL, fill);
    setcolor(outline);
    fillpoly(5, pts);
}

TEST_F(Drawing, ScreenIsSixHundredFortyByFourEightyAndStartsBlack) {
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(count_screen(0), 640 * 480);
}

TEST_F(Drawing, CellCoversSeventeenByTwentyOneWithOutline) {
    draw_cell(100, 50, 8, 4);
    // 17 x 21 box: outline ring in 8, interior in 4, nothing outside.
    EXPECT_EQ(count(8, 100, 50, 116, 70), 2 * 17 + 2 * 19);
    EXPECT_EQ(count(4, 100, 50, 116, 70), 15 * 19);
    EXPECT_EQ(count_screen(0), 640 * 480 - 17 * 21);
    EXPECT_EQ(twin.pixel(100, 50), 8);
    EXPECT_EQ(twin.pixel(116, 70), 8);
    EXPECT_EQ(twin.pixel(101, 51), 4);
    EXPECT_EQ(twin.pixel(117, 70), 0);
    EXPECT_EQ(twin.pixel(100, 71), 0);
}

TEST_F(Drawing, LinesAndPolylinesAreOnePixelWide) {
    setcolor(10);
    line(10, 10, 20, 10);
    EXPECT_EQ(count_screen(10), 11);
    clearviewport();
    const int frame[10] = {19, 49, 213, 49, 213, 451, 19, 451, 19, 49};
    drawpoly(5, frame);
    EXPECT_EQ(count_screen(10), 2 * 195 + 2 * 401);
    EXPECT_EQ(twin.pixel(20, 50), 0);
}

TEST_F(Drawing, TextSizesAndErasing) {
    setcolor(14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(getmaxx() / 2 - 120, 20, "Brixel AI");
    int minx = 640, maxx = -1, miny = 480, maxy = -1;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (twin.pixel(x, y) == 14) {
                minx = std::min(minx, x), maxx = std::max(maxx, x);
                miny = std::min(miny, y), maxy = std::max(maxy, y);
            }
    // Glyphs lie within nine 24 x 24 cells starting at x = 199.
    EXPECT_GE(minx, 199);
    EXPECT_LE(maxx, 199 + 216 - 1);
    EXPECT_GE(miny, 20);
    EXPECT_LE(maxy, 20 + 23);
    EXPECT_LT(minx, 199 + 24);  // 'B' starts in the first cell

    // Every font pixel is a 3 x 3 block.
    EXPECT_EQ(count_screen(14) % 9, 0);

    // Small text is 8 x 8 per character; redrawn in colour 0 it leaves background.
    clearviewport();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    setcolor(15);
    outtextxy(100, 100, "Score : 1000");
    EXPECT_GT(count(15, 100, 100, 100 + 12 * 8 - 1, 107), 0);
    EXPECT_EQ(count_screen(15), count(15, 100, 100, 100 + 12 * 8 - 1, 107));
    setcolor(0);
    outtextxy(100, 100, "Score : 1000");
    EXPECT_EQ(count_screen(0), 640 * 480);
}

TEST_F(Drawing, TextSetsOnlyGlyphPixels) {
    draw_cell(100, 100, 8, 2);
    setcolor(15);
    outtextxy(100, 100, " ");
    EXPECT_EQ(count(2, 100, 100, 116, 120), 15 * 19);
}

TEST_F(Drawing, DrawingOffScreenIsClipped) {
    draw_cell(630, 470, 8, 4);  // only 10 x 10 of it is visible
    EXPECT_EQ(count(4, 630, 470, 639, 479) + count(8, 630, 470, 639, 479), 100);
    draw_cell(-1000, -1000, 8, 4);
    setcolor(15);
    line(-50, -50, 700, 700);
    EXPECT_EQ(twin.pixel(479, 479), 15);
}

// Characters that would reach past an edge of the screen are left out
// whole: a row from x = 100 shows 67 characters, the 68th not even in part.
TEST_F(Drawing, OnlyWholeCharactersInsideTheScreenAreDrawn) {
    setcolor(15);
    outtextxy(100, 0, std::string(70, 'H').c_str());
    EXPECT_GT(count(15, 628, 0, 635, 7), 0);
    EXPECT_EQ(count(15, 636, 0, 639, 7), 0);
    clearviewport();
    outtextxy(-4, 100, "HH");  // the first reaches past the left edge
    outtextxy(300, 476, "H");  // past the bottom
    outtextxy(300, -4, "H");   // past the top
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(620, 200, "H");  // a big one past the right edge
    EXPECT_EQ(count(15, 0, 100, 3, 107), 0);
    EXPECT_GT(count(15, 4, 100, 11, 107), 0);
    EXPECT_EQ(count_screen(15), count(15, 4, 100, 11, 107));
}

// Code page 437 whole: every byte but the blanks (space, no-break space)
// draws something, and the Greek letters are not glyphs of other characters
// (the console font gives alpha the sharp s, Gamma a box piece).
TEST_F(Drawing, EveryByteOfTheCodePageHasItsGlyph) {
    setcolor(15);
    std::vector<std::vector<int>> glyphs(256);
    for (int byte = 1; byte < 256; byte++) {
        clearviewport();
        const char text[2] = {static_cast<char>(byte), 0};
        outtextxy(0, 0, text);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                glyphs[byte].push_back(twin.pixel(x, y));
        if (byte == 32 || byte == 255) {
            EXPECT_EQ(count_screen(15), 0) << byte;
        } else {
            EXPECT_GT(count_screen(15), 0) << byte;
        }
    }
    for (int greek = 224; greek <= 238; greek++) {
        for (int other = 1; other < 256; other++) {
            if (other != greek) {
                EXPECT_NE(glyphs[greek], glyphs[other]) << greek << " looks like " << other;
            }
        }
    }
}

}  // namespace

// What a face is given after a drawing: rectangles that cover every pixel
// whose colour differs from the picture it took before (else it would show
// stale pixels), none twice, and few pixels that did not change. A diagonal
// line is the worst case: a tile's worth per few pixels.
struct ChangeCase {
    const char* name;
    std::function<void()> before;  // drawn and taken first
    std::function<void()> draw;
    double most_sent_per_changed;  // 0: nothing may change
};

TEST_F(Drawing, ChangesCoverWhatDiffersFromTheLastTake) {
    using Action = ChangeCase;
    const Action actions[] = {
        {"a text", [] {},
         [] {
             setcolor(15);
             outtextxy(100, 100, "Score : 100");
         },
         3},
        {"a text over itself",
         [] {
             setcolor(15);
             outtextxy(100, 100, "Score : 100");
         },
         [] {
             setcolor(15);
             outtextxy(100, 100, "Score : 100");
         },
         0},
        {"a score replaced",
         [] {
             setcolor(15);
             outtextxy(100, 100, "Score : 100");
         },
         [] {
             setcolor(0);
             outtextxy(100, 100, "Score : 100");
             setcolor(15);
             outtextxy(100, 100, "Score : 400");
         },
         3},
        {"a cell", [] {}, [] { draw_cell(100, 50, 8, 4); }, 1},
        {"a bar a row down",
         [] {
             CPiece p;
             p.SetPiece(0);
             p.DrawPiece(180, 50);
         },
         [] {
             CPiece p;
             p.SetPiece(0);
             p.ErasePiece(180, 50);
             p.DrawPiece(180, 70);
         },
         1.05},
        {"a cell drawn and erased", [] {},
         [] {
             draw_cell(100, 50, 8, 4);
             draw_cell(100, 50, 0, 0);
         },
         0},
        {"a field redrawn after a lock",
         [] {
             CField f;
             f.FieldX = 180;
             f.FieldY = 50;
             f.Field[3][19] = 2;
             f.DrawField();
         },
         [] {
             CField f;
             f.FieldX = 180;
             f.FieldY = 50;
             f.Field[3][19] = 2;
             f.Field[4][19] = 5;
             f.DrawField();
         },
         1},
        {"the whole screen cleared",
         [] {
             for (int y = 0; y < 480; y += 20)
                 for (int x = 0; x < 640; x += 16)
                     draw_cell(x, y, 8, 1 + x % 7);
         },
         [] { clearviewport(); }, 1},
        {"a black screen cleared", [] {}, [] { clearviewport(); }, 0},
        {"a row past both edges over part of itself",
         [] {
             setcolor(14);
             line(100, 300, 200, 300);
         },
         [] {
             setcolor(14);
             line(700, 300, -20, 300);
         },
         1},
        {"a diagonal", [] {},
         [] {
             setcolor(15);
             line(0, 0, 639, 479);
         },
         10},
    };
    std::vector<platform::Area> taken;
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        clearviewport();
        a.before();
        platform::device().screen.take_changes(&taken);
        std::vector<int> was(640 * 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                was[y * 640 + x] = twin.pixel(x, y);
        a.draw();
        platform::device().screen.take_changes(&taken);
        std::vector<int> covered(640 * 480, 0);
        long long sent = 0;
        for (const platform::Area& r : taken) {
            sent += (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
            for (int y = r.y0; y <= r.y1; y++)
                for (int x = r.x0; x <= r.x1; x++)
                    covered[y * 640 + x]++;
        }
        long long changed = 0, missed = 0, twice = 0;
        for (int i = 0; i < 640 * 480; i++) {
            const bool differs = was[i] != twin.pixel(i % 640, i / 640);
            changed += differs;
            missed += differs && covered[i] == 0;
            twice += covered[i] > 1;
        }
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(twice, 0);
        EXPECT_LE(sent, a.most_sent_per_changed * changed);
    }
}
