/*
 * Works out the boxes of the icon's cells for a given size, then paints each as an outline box
 * with a smaller fill box on top.
 */
#include "shell/icon.h"

#include "platform/graphics.h"

// The scene on a 3 x 3 grid of cells, row by row; 0 leaves the cell empty.
static const int Scene[3][3] = {
    {0, 7, 0},
    {7, 7, 7},
    {4, 2, 1},
};

static const int OutlineColor = 8;

void IconLayout(int size, IconCell cells[IconCellCount]) {
    // Cells keep the screen's 16 x 20 pitch; the outline thickens with size
    // as one screen pixel would when scaled up.
    const int outline = size >= 96 ? size / 64 : 1;
    const int margin = size / 16 > 1 ? size / 16 : 1;
    // At size 64 the margin is 4 and the outline 1, so pitchY is 55 / 3 = 18, pitchX 74 / 5 = 14,
    // left 10 and top 4. Adding 2 before dividing by 5 rounds to the nearest pixel.
    const int pitchY = (size - 2 * margin - outline) / 3;
    const int pitchX = (pitchY * 4 + 2) / 5;
    const int left = (size - (3 * pitchX + outline)) / 2;
    const int top = (size - (3 * pitchY + outline)) / 2;
    int n = 0;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            if (Scene[row][col] != 0 && n < IconCellCount) {
                IconCell& cell = cells[n++];
                cell.x = left + col * pitchX;
                cell.y = top + row * pitchY;
                // A box is wider than the pitch by one outline, so neighbours overlap exactly in
                // the edge they share.
                cell.width = pitchX + outline;
                cell.height = pitchY + outline;
                cell.outline = outline;
                cell.outlineColor = OutlineColor;
                cell.color = Scene[row][col];
            }
}

static void FillBox(int size, uint32_t* rgba, int x, int y, int w, int h, int color) {
    const uint32_t pixel = (static_cast<uint32_t>(getrgb(color)) << 8) | 0xFF;
    for (int yy = y; yy < y + h; yy++)
        for (int xx = x; xx < x + w; xx++)
            if (xx >= 0 && yy >= 0 && xx < size && yy < size) {
                rgba[yy * size + xx] = pixel;
            }
}

void DrawIcon(int size, uint32_t* rgba) {
    for (int i = 0; i < size * size; i++) {
        rgba[i] = 0;
    }
    IconCell cells[IconCellCount];
    IconLayout(size, cells);
    // All IconCellCount entries are painted, so Scene must keep 1 + 3 + 3 = 7 non-zero cells: with
    // fewer, some entries here would be unset.
    for (const IconCell& c : cells) {
        FillBox(size, rgba, c.x, c.y, c.width, c.height, c.outlineColor);
        FillBox(size, rgba, c.x + c.outline, c.y + c.outline, c.width - 2 * c.outline, c.height - 2 * c.outline,
                c.color);
    }
}
