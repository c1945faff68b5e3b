// Makes the desktop icon from the game's own cells (DrawIcon): PNGs at the
// hicolor sizes, and a scalable SVG of the same cells as laid out at 256.
//
// Usage: make_icon OUTDIR   (writes OUTDIR/SIZE.png for each size, OUTDIR/icon.svg)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "png_writer.h"
#include "shell/icon.h"

static const int Sizes[] = {16, 32, 48, 64, 128, 256};
static const int SvgSize = 256;

static std::string Rect(int x, int y, int w, int h, int color) {
    char text[160];
    std::snprintf(text, sizeof(text), "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06lx\"/>\n", x, y,
                  w, h, getrgb(color));
    return text;
}

static bool WriteSvg(const std::string& path) {
    IconCell cells[IconCellCount];
    IconLayout(SvgSize, cells);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(SvgSize) + "\" height=\"" +
                      std::to_string(SvgSize) + "\" viewBox=\"0 0 " + std::to_string(SvgSize) + " " +
                      std::to_string(SvgSize) + "\" shape-rendering=\"crispEdges\">\n";
    for (const IconCell& c : cells) {
        svg += Rect(c.x, c.y, c.width, c.height, c.outlineColor);
        svg += Rect(c.x + c.outline, c.y + c.outline, c.width - 2 * c.outline, c.height - 2 * c.outline, c.color);
    }
    svg += "</svg>\n";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fputs(svg.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const int size : Sizes) {
        std::vector<uint32_t> rgba(static_cast<size_t>(size) * size);
        DrawIcon(size, rgba.data());
        const std::string path = dir + "/" + std::to_string(size) + ".png";
        if (!WriteRgbaPng(path, rgba.data(), size, size)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (!WriteSvg(dir + "/icon.svg")) {
        std::fprintf(stderr, "make_icon: cannot write %s/icon.svg\n", dir.c_str());
        return 1;
    }
    return 0;
}
