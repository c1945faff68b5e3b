// Makes the desktop icon from the game's own cells (DrawIcon): PNGs at the
// hicolor sizes, and a scalable SVG of the same cells as laid out at 256.
// With --site, the icons a web app's manifest names instead: 192 and 512
// pixels, and a maskable one whose cells lie within the circle that every
// home screen's mask keeps, on the page's black.
//
// Usage: make_icon OUTDIR          (OUTDIR/SIZE.png for each size, OUTDIR/icon.svg)
//        make_icon --site OUTDIR   (OUTDIR/icon-192.png, icon-512.png, icon-maskable-512.png)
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

static bool WriteIcon(const std::string& path, int size) {
    std::vector<uint32_t> rgba(static_cast<size_t>(size) * size);
    DrawIcon(size, rgba.data());
    return WriteRgbaPng(path, rgba.data(), size, size);
}

// The mask keeps a circle of four fifths of the icon's width: the cells,
// drawn at 11/16 of the size, reach no further from the middle.
static bool WriteMaskable(const std::string& path, int size) {
    const int inner = size * 11 / 16;
    std::vector<uint32_t> cells(static_cast<size_t>(inner) * inner);
    DrawIcon(inner, cells.data());
    std::vector<uint32_t> rgba(static_cast<size_t>(size) * size, 0x000000FFu);
    const int at = (size - inner) / 2;
    for (int y = 0; y < inner; y++) {
        for (int x = 0; x < inner; x++) {
            const uint32_t p = cells[static_cast<size_t>(y) * inner + x];
            if ((p & 0xFF) != 0) {
                rgba[static_cast<size_t>(at + y) * size + at + x] = p;
            }
        }
    }
    return WriteRgbaPng(path, rgba.data(), size, size);
}

static int WriteSiteIcons(const std::string& dir) {
    const struct {
        const char* name;
        int size;
        bool maskable;
    } icons[] = {{"icon-192.png", 192, false}, {"icon-512.png", 512, false}, {"icon-maskable-512.png", 512, true}};
    for (const auto& icon : icons) {
        const std::string path = dir + "/" + icon.name;
        if (!(icon.maskable ? WriteMaskable(path, icon.size) : WriteIcon(path, icon.size))) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--site") {
        return WriteSiteIcons(argv[2]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--site] OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const int size : Sizes) {
        const std::string path = dir + "/" + std::to_string(size) + ".png";
        if (!WriteIcon(path, size)) {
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
