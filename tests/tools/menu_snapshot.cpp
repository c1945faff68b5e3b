// Saves the main menu as the headless twin draws it, as it first opens and
// after one press of the down arrow, so that the real window can be compared
// with it pixel for pixel. Given a size, it also saves the menu as it opens
// scaled to a window of that size by the platform's picture policy, as raw
// RGB bytes of the picture alone (no bars), for the browser page's canvas,
// and prints the picture's width and height.
//
// Usage: menu_snapshot OPEN.png DOWN.png [WIDTH HEIGHT SCALED.rgb]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/picture_scale.h"
#include "shell/menu.h"

static bool SaveScaled(int width, int height, const std::string& path) {
    platform::PictureScale scale;
    scale.fit(width, height);
    const int w = scale.width(), h = scale.height();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const platform::PictureScale::Format rgb = {16, 8, 0, 0};
    scale.paint_picture(platform::device().screen.pixels(), platform::Palette, rgb,
                        reinterpret_cast<uint8_t*>(pixels.data()), w * 4, 0, 0, w - 1, h - 1);
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        return false;
    }
    std::printf("%d %d\n", w, h);
    return true;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: %s OPEN.png DOWN.png [WIDTH HEIGHT SCALED.rgb]\n", argv[0]);
        return 2;
    }
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    bool saved = true;
    const std::string open_png = argv[1];
    const std::string down_png = argv[2];
    twin.call(
        [&] {
            saved = twin.save_png(open_png) && saved;
            if (argc == 6) {
                saved = SaveScaled(std::atoi(argv[3]), std::atoi(argv[4]), argv[5]) && saved;
            }
        },
        50);
    twin.keys(std::string("\0P", 2));
    twin.call([&] { saved = twin.save_png(down_png) && saved; }, 50);
    twin.keys("q");
    menu();
    closegraph();
    return saved ? 0 : 1;
}
