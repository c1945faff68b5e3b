// Makes the desktop icon from the game's own cells: a piece coming down onto
// a stack, drawn with DrawBlock on the headless twin, cut to a square and
// written at 64, 128 and 256 pixels (each pixel scaled up whole, so the cells
// stay sharp).
//
// Usage: make_icon OUTDIR   (writes OUTDIR/64.png, OUTDIR/128.png, OUTDIR/256.png)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "playfield/cpiece.h"

// The scene on a 3 x 3 grid of cells, row by row; 0 leaves the cell empty.
static const int Scene[3][3] = {
    {0, 7, 0},
    {7, 7, 7},
    {4, 2, 1},
};

static const int Side = 64;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");

    // Three cells make 49 x 61 pixels; centre them in the square.
    const int left = (Side - (3 * 16 + 1)) / 2;
    const int top = (Side - (3 * 20 + 1)) / 2;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            if (Scene[row][col] != 0) {
                DrawBlock(left + 16 * col, top + 20 * row, Scene[row][col]);
            }

    const std::string dir = argv[1];
    for (int scale = 1; scale <= 4; scale *= 2) {
        const int n = Side * scale;
        std::vector<uint8_t> px(static_cast<size_t>(n) * n);
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                px[static_cast<size_t>(y) * n + x] = static_cast<uint8_t>(twin.pixel(x / scale, y / scale));
        const std::string path = dir + "/" + std::to_string(n) + ".png";
        if (!platform::write_png(path, px.data(), n, n)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    closegraph();
    return 0;
}
