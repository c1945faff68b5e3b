#include "graphics.h"

#include <algorithm>
#include <cstdlib>

#include "device.h"
#include "font.h"

using platform::device;
using platform::Device;

// A game played unseen beside the face's (clock.h) draws nothing.
static bool unseen(const Device& dev) { return dev.own_clock != nullptr && dev.own_clock->unseen; }

void initgraph(int* graphdriver, int* graphmode, const char*) {
    Device& dev = device();
    // An installed face wins. Otherwise the window face is created once and reused by later calls,
    // and reset_device deletes it.
    if (dev.host == nullptr) {
        if (dev.owned_host == nullptr) {
            dev.owned_host = platform::create_window_host();
        }
        dev.host = dev.owned_host;
    }
    dev.error.clear();
    if (!dev.host->open(&dev.error)) {
        dev.result = grNotDetected;
        dev.graphics_open = false;
        return;
    }
    dev.result = grOk;
    dev.graphics_open = true;
    dev.screen.clear();
    dev.color = 15;
    dev.fill_color = 15;
    dev.text_size = 0;
    if (graphdriver != nullptr) {
        *graphdriver = 9;  // VGA
    }
    if (graphmode != nullptr) {
        *graphmode = 2;  // 640 x 480, 16 colours
    }
}

int graphresult() {
    Device& dev = device();
    const int result = dev.result;
    // Reading the result clears it, so a second call gives grOk; callers must keep the value if
    // they need it again.
    dev.result = grOk;
    return result;
}

const char* grapherrormsg(int errorcode) {
    Device& dev = device();
    if (errorcode == grOk) {
        return "No error";
    }
    if (dev.error.empty()) {
        return "Graphics hardware not detected";
    }
    // Points into the Device's own string, so it is valid only until the next initgraph or
    // reset_device changes that text.
    return dev.error.c_str();
}

void closegraph() {
    Device& dev = device();
    // Makes a second call, or one after a failed initgraph, do nothing.
    if (dev.graphics_open) {
        dev.host->close();
        dev.graphics_open = false;
    }
}

void clearviewport() { device().screen.clear(); }

void setcolor(int color) { device().color = color & 15; }

int getcolor() { return device().color; }

void settextstyle(int, int, int charsize) { device().text_size = std::max(0, charsize); }

static void draw_glyph(Device& dev, int x, int y, int scale, const unsigned char* glyph) {
    for (int row = 0; row < 8; row++) {
        for (int col = 0; col < 8; col++) {
            if ((glyph[row] & (0x80 >> col)) == 0) {
                continue;
            }
            for (int dy = 0; dy < scale; dy++) {
                for (int dx = 0; dx < scale; dx++) {
                    dev.screen.set(x + col * scale + dx, y + row * scale + dy, dev.color);
                }
            }
        }
    }
}

void outtextxy(int x, int y, const char* textstring) {
    if (textstring == nullptr) {
        return;
    }
    Device& dev = device();
    if (unseen(dev)) {
        return;
    }
    const int scale = dev.text_size < 1 ? 1 : dev.text_size;
    const int advance = 8 * scale;
    // Like the classic bitmap font, only characters that lie whole inside
    // the screen are drawn.
    const bool rows_inside = y >= 0 && y + advance <= platform::ScreenHeight;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(textstring); *c != 0; ++c) {
        if (x + advance > platform::ScreenWidth) {
            break;  // the rest of the text is off the screen
        }
        if (rows_inside && x >= 0) {
            draw_glyph(dev, x, y, scale, platform::Font8x8[*c]);
        }
        x += advance;
    }
}

int getmaxx() { return platform::ScreenWidth - 1; }

int getmaxy() { return platform::ScreenHeight - 1; }

void setfillstyle(int, int color) { device().fill_color = color & 15; }

void line(int x1, int y1, int x2, int y2) {
    Device& dev = device();
    if (unseen(dev)) {
        return;
    }
    // Rows and columns, as the cells' outlines are, without stepping.
    if (y1 == y2) {
        dev.screen.fill_row(std::min(x1, x2), std::max(x1, x2), y1, dev.color);
        return;
    }
    if (x1 == x2) {
        dev.screen.fill_column(x1, std::min(y1, y2), std::max(y1, y2), dev.color);
        return;
    }
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        dev.screen.set(x1, y1, dev.color);
        if (x1 == x2 && y1 == y2) {
            break;
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

void drawpoly(int numpoints, const int* polypoints) {
    // Draws numpoints - 1 segments and does not close the shape; fewer than two points draw
    // nothing.
    for (int i = 0; i + 1 < numpoints; i++) {
        const int* p = polypoints + 2 * i;
        line(p[0], p[1], p[2], p[3]);
    }
}

// A closed outline of four sides that run along rows and columns (a cell)
// is filled row by row, as the scanline fill below fills it: every row
// from the top one down to, but not including, the bottom one. False for
// any other shape.
static bool fill_rectangle(int numpoints, const int* p, int color) {
    if (numpoints != 5 || p[8] != p[0] || p[9] != p[1]) {
        return false;
    }
    const bool rows_first = p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0];
    const bool columns_first = p[0] == p[2] && p[3] == p[5] && p[4] == p[6] && p[7] == p[1];
    if (!rows_first && !columns_first) {
        return false;
    }
    const int y0 = std::min(p[1], p[5]);
    const int y1 = std::max(p[1], p[5]);
    if (y0 < y1) {
        device().screen.fill_rect(std::min(p[0], p[4]), y0, std::max(p[0], p[4]), y1 - 1, color);
    }
    return true;
}

// Scanline fill of the polygon's interior, rows taken half-open at each edge's
// lower end so that shared vertices count once; the outline drawn afterwards
// covers the boundary pixels.
static void fill_interior(int numpoints, const int* pts, int color) {
    Device& dev = device();
    if (fill_rectangle(numpoints, pts, color)) {
        return;
    }
    int ymin = pts[1];
    int ymax = pts[1];
    for (int i = 1; i < numpoints; i++) {
        ymin = std::min(ymin, pts[2 * i + 1]);
        ymax = std::max(ymax, pts[2 * i + 1]);
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, platform::ScreenHeight - 1);
    enum { MaxCrossings = 64 };
    int crossings[MaxCrossings];
    for (int y = ymin; y <= ymax; y++) {
        int count = 0;
        for (int i = 0; i < numpoints && count < MaxCrossings; i++) {
            const int j = (i + 1) % numpoints;
            const int x1 = pts[2 * i], y1 = pts[2 * i + 1];
            const int x2 = pts[2 * j], y2 = pts[2 * j + 1];
            if (y1 == y2) {
                continue;
            }
            const int lo = std::min(y1, y2);
            const int hi = std::max(y1, y2);
            if (y < lo || y >= hi) {
                continue;
            }
            crossings[count++] = x1 + static_cast<int>(static_cast<long long>(y - y1) * (x2 - x1) / (y2 - y1));
        }
        if (count == 2) {
            // A cell, or any shape without a notch: no sort needed.
            if (crossings[0] > crossings[1]) {
                std::swap(crossings[0], crossings[1]);
            }
        } else {
            std::sort(crossings, crossings + count);
        }
        for (int k = 0; k + 1 < count; k += 2) {
            dev.screen.fill_row(crossings[k], crossings[k + 1], y, color);
        }
    }
}

void fillpoly(int numpoints, const int* polypoints) {
    if (numpoints < 2 || polypoints == nullptr || unseen(device())) {
        return;
    }
    fill_interior(numpoints, polypoints, device().fill_color);
    drawpoly(numpoints, polypoints);
    // Close the outline as the library does when the last point is not the first.
    const int* last = polypoints + 2 * (numpoints - 1);
    if (last[0] != polypoints[0] || last[1] != polypoints[1]) {
        line(last[0], last[1], polypoints[0], polypoints[1]);
    }
}

int getpixel(int x, int y) { return device().screen.get(x, y); }

// The mask keeps the index within the table: 17 gives colour 1.
unsigned long getrgb(int color) { return platform::Palette[color & (platform::PaletteSize - 1)]; }
