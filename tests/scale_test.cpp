// How the picture fills windows of every size: where it lies, that pixels
// stay sharp where they can, and that updating part of the picture paints
// exactly what painting all of it would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/picture_scale.h"

namespace {

using platform::PictureScale;
using platform::ScreenHeight;
using platform::ScreenWidth;

const PictureScale::Format Rgb = {16, 8, 0, 0xFF000000u};

struct Window {
    int w, h;
    std::vector<uint32_t> px;
    Window(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, 0) {}
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    void paint(const PictureScale& s, const std::vector<uint8_t>& screen, int x0, int y0, int x1, int y1) {
        int wx0, wy0, wx1, wy1;
        s.shown_area(x0, y0, x1, y1, &wx0, &wy0, &wx1, &wy1);
        s.paint(screen.data(), platform::Palette, Rgb, reinterpret_cast<uint8_t*>(px.data()), w * 4, wx0, wy0, wx1,
                wy1);
    }
    void paint_all(const PictureScale& s, const std::vector<uint8_t>& screen) {
        paint(s, screen, 0, 0, ScreenWidth - 1, ScreenHeight - 1);
    }
};

// Strokes of one pixel in changing colours: what makes uneven scaling show.
std::vector<uint8_t> Stripes() {
    std::vector<uint8_t> screen(ScreenWidth * ScreenHeight);
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++)
            screen[y * ScreenWidth + x] = static_cast<uint8_t>((x + 3 * y) % 16);
    return screen;
}

uint32_t Opaque(int index) { return 0xFF000000u | platform::Palette[index]; }

TEST(PictureScale, PlaceAndModeForCommonWindows) {
    struct Case {
        int w, h;
        PictureScale::Mode mode;
        int left, top, width, height;
    } cases[] = {
        {640, 480, PictureScale::Whole, 0, 0, 640, 480},
        {1280, 960, PictureScale::Whole, 0, 0, 1280, 960},
        {1920, 1080, PictureScale::Whole, 320, 60, 1280, 960},  // 2x fills 89 % of the height
        {1920, 1200, PictureScale::Whole, 320, 120, 1280, 960},
        {2560, 1440, PictureScale::Whole, 320, 0, 1920, 1440},
        {3840, 2160, PictureScale::Whole, 640, 120, 2560, 1920},
        {800, 600, PictureScale::Whole, 80, 60, 640, 480},
        {1366, 768, PictureScale::SharpBilinear, 171, 0, 1024, 768},  // 1x would fill 62 %
        {1024, 768, PictureScale::SharpBilinear, 0, 0, 1024, 768},
        {1000, 2000, PictureScale::SharpBilinear, 0, 625, 1000, 750},
        {639, 479, PictureScale::Smooth, 0, 0, 639, 479},
        {320, 240, PictureScale::Smooth, 0, 0, 320, 240},
        {500, 240, PictureScale::Smooth, 90, 0, 320, 240},
    };
    for (const Case& c : cases) {
        PictureScale s;
        s.fit(c.w, c.h);
        EXPECT_EQ(s.mode(), c.mode) << c.w << "x" << c.h;
        EXPECT_EQ(s.left(), c.left) << c.w << "x" << c.h;
        EXPECT_EQ(s.top(), c.top) << c.w << "x" << c.h;
        EXPECT_EQ(s.width(), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(s.height(), c.height) << c.w << "x" << c.h;
    }
}

TEST(PictureScale, OpeningScaleFitsTheUsableDesktop) {
    struct Case {
        int asked, usable_w, usable_h, scale;
    } cases[] = {
        {0, 1920, 1050, 2},   // none asked: the largest that fits
        {0, 2560, 1400, 2},   // 3 would need 1440 rows
        {0, 600, 400, 1},     // never below 1
        {1, 1920, 1050, 1},   // asked and fits: as asked
        {2, 1920, 1050, 2},   // exactly as wide as it may be is fine
        {3, 1920, 1050, 2},   // 1920 x 1440 would stand 390 rows out
        {16, 1920, 1050, 2},  // 10240 x 7680
        {3, 1920, 1440, 3},   // just fits
        {2, 1279, 1000, 1},   // one column short
        {2, 600, 400, 1},     // a desktop smaller than 1x: 1 all the same
        {3, 0, 0, 3},         // desktop unknown: as asked
        {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::opening_scale(c.asked, c.usable_w, c.usable_h), c.scale)
            << "scale " << c.asked << " on " << c.usable_w << "x" << c.usable_h;
    }
}

TEST(PictureScale, WholeMultiplesAreSquaresOfOneColour) {
    const std::vector<uint8_t> screen = Stripes();
    PictureScale s;
    s.fit(1920, 1080);
    ASSERT_EQ(s.multiple(), 2);
    Window win(1920, 1080);
    win.paint_all(s, screen);
    for (int y = 0; y < 960; y++)
        for (int x = 0; x < 1280; x++)
            ASSERT_EQ(win.at(320 + x, 60 + y), Opaque(screen[(y / 2) * ScreenWidth + x / 2])) << x << "," << y;
}

// Sharp bilinear at 1.6x: a one-pixel white stroke on black shows with
// about the same weight wherever it lies (nearest neighbour would draw it one
// or two pixels wide), and never spreads over more than three window pixels
// (plain bilinear blurs wider).
TEST(PictureScale, SharpBilinearDrawsEveryStrokeAlikeAndSharp) {
    PictureScale s;
    s.fit(1024, 768);
    ASSERT_EQ(s.mode(), PictureScale::SharpBilinear);
    const int row = 300;
    for (int column = 0; column < ScreenWidth; column++) {
        std::vector<uint8_t> screen(ScreenWidth * ScreenHeight, 0);
        for (int y = 0; y < ScreenHeight; y++)
            screen[y * ScreenWidth + column] = 15;
        Window win(1024, 768);
        int wx0, wy0, wx1, wy1;
        s.shown_area(0, row, ScreenWidth - 1, row, &wx0, &wy0, &wx1, &wy1);
        s.paint(screen.data(), platform::Palette, Rgb, reinterpret_cast<uint8_t*>(win.px.data()), 1024 * 4, wx0, wy0,
                wx1, wy0);
        int lit = 0, weight = 0;
        for (int x = 0; x < 1024; x++) {
            const int level = win.at(x, wy0) & 0xFF;
            lit += level > 0;
            weight += level;
        }
        EXPECT_LE(lit, 3) << "column " << column;
        EXPECT_NEAR(weight / 255.0, 1.6, 0.25) << "column " << column;
    }
}

TEST(PictureScale, HalfSizeAveragesEachTwoByTwoBlock) {
    std::vector<uint8_t> screen(ScreenWidth * ScreenHeight, 0);
    // White pixels at even columns: every 2 x 2 block is half white.
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x += 2)
            screen[y * ScreenWidth + x] = 15;
    PictureScale s;
    s.fit(320, 240);
    Window win(320, 240);
    win.paint_all(s, screen);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            ASSERT_EQ(win.at(x, y), 0xFF808080u) << x << "," << y;
}

// Redrawing only what changed must give the very pixels of a full repaint,
// or moved pieces would leave seams.
TEST(PictureScale, PartialUpdatesMatchAFullRepaint) {
    struct Size {
        int w, h;
    } sizes[] = {{1280, 960}, {1366, 768}, {1000, 700}, {639, 479}, {400, 300}, {320, 240}};
    for (const Size& size : sizes) {
        std::vector<uint8_t> screen = Stripes();
        PictureScale s;
        s.fit(size.w, size.h);
        Window partial(size.w, size.h);
        partial.paint_all(s, screen);
        // A piece moves: a block of pixels changes colour.
        for (int y = 101; y <= 160; y++)
            for (int x = 333; x <= 397; x++)
                screen[y * ScreenWidth + x] = 12;
        partial.paint(s, screen, 333, 101, 397, 160);
        Window full(size.w, size.h);
        full.paint_all(s, screen);
        ASSERT_EQ(partial.px, full.px) << size.w << "x" << size.h;
    }
}

}  // namespace
