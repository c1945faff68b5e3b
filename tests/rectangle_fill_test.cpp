// Outlines of four sides along rows and columns (every cell) are filled on
// a shortcut; they must fill exactly as the polygon fill does.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"

namespace {

std::vector<uint8_t> Picture() {
    const uint8_t* px = platform::device().screen.pixels();
    return std::vector<uint8_t>(px, px + platform::ScreenWidth * platform::ScreenHeight);
}

// The same rectangle once as five points, once with a sixth point halfway
// down its left side, which no shortcut takes: both in every corner order
// and direction, inside the screen, across its edges, flat and thin.
TEST(RectangleFill, FillsAsThePolygonFillDoes) {
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    std::mt19937 random(3);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        const int x0 = -40 + static_cast<int>(random() % 720);
        const int y0 = -40 + static_cast<int>(random() % 560);
        const int w = round % 10 == 0 ? 0 : static_cast<int>(random() % 60);
        const int h = round % 10 == 5 ? 0 : static_cast<int>(random() % 60);
        const int x1 = round % 2 ? x0 + w : x0 - w;
        const int y1 = round % 4 < 2 ? y0 + h : y0 - h;
        const int fill = static_cast<int>(random() % 16);
        const int outline = static_cast<int>(random() % 16);
        // Corners (x0, y0), (x1, y0), (x1, y1), (x0, y1), along a row first
        // or along a column first.
        const bool rows_first = round % 3 != 0;
        const int four[10] = {x0, y0, rows_first ? x1 : x0, rows_first ? y0 : y1,
                              x1, y1, rows_first ? x0 : x1, rows_first ? y1 : y0,
                              x0, y0};
        clearviewport();
        setfillstyle(SOLID_FILL, fill);
        setcolor(outline);
        fillpoly(5, four);
        const std::vector<uint8_t> shortcut = Picture();

        clearviewport();
        int six[12];
        for (int i = 0; i < 10; i++)
            six[i < 8 ? i : i + 2] = four[i];
        // A point halfway along the last side, which runs back to the start.
        six[8] = (four[6] + four[8]) / 2;
        six[9] = (four[7] + four[9]) / 2;
        fillpoly(6, six);
        ASSERT_TRUE(Picture() == shortcut) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
    closegraph();
}

}  // namespace
