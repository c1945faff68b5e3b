// The game's icon: a piece coming down onto a stack, in the game's own cells
// (a fill colour inside a dark grey outline shared with the neighbours),
// laid out afresh for each size so that small icons stay sharp.
#pragma once

#include <cstdint>

enum { IconCellCount = 7 };

// One cell of the icon at a given size, in pixels: the box of width x height
// from (x, y), its outline inside the box.
struct IconCell {
    int x, y, width, height;
    int outline;       // thickness
    int outlineColor;  // palette colours
    int color;
};

// The icon's cells at size x size pixels, centred with a small margin.
void IconLayout(int size, IconCell cells[IconCellCount]);

// Paints the icon into size x size pixels, row by row, each 0xRRGGBBAA;
// everything around the cells is transparent.
void DrawIcon(int size, uint32_t* rgba);
