// Saves the main menu as the headless twin draws it, as it first opens and
// after one press of the down arrow, so that the real window can be compared
// with it pixel for pixel. Given a size, it also saves the menu as it opens
// scaled to a window of that size by the platform's picture policy, as raw
// RGB bytes of the picture alone (no bars), for the browser page's canvas,
// and prints the picture's width and height; with "paused", the pause's
// note lies over it, as every face draws it ("touch": as a page played by
// touch words it; "least N": letters of at least N pixels a font pixel).
// With "part X0 Y0 X1 Y1", only that part of the picture fills the size,
// as a phone's page shows the parts of a screen.
//
// Usage: menu_snapshot OPEN.png DOWN.png [WIDTH HEIGHT SCALED.rgb [paused]
//        [touch] [least N] [part X0 Y0 X1 Y1]]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/notes.h"
#include "platform/picture_scale.h"
#include "shell/menu.h"

struct Scaled {
    int width = 0, height = 0;
    bool paused = false;
    bool touch = false;
    int least = 1;
    platform::Area part = platform::NoArea;
    std::string path;
};

static void PaintPauseNote(const Scaled& want, const platform::PictureScale& scale,
                           const platform::PictureScale::Format& format, std::vector<uint32_t>* pixels) {
    platform::NoteState state;
    state.paused = true;
    state.by_touch = want.touch;
    for (const platform::NoteBox& box : platform::lay_out_notes(state, scale, want.least)) {
        std::vector<uint32_t> art(static_cast<size_t>(box.w) * box.h);
        platform::paint_note(box, format, reinterpret_cast<uint8_t*>(art.data()), box.w * 4);
        for (int y = 0; y < box.h; y++) {
            for (int x = 0; x < box.w; x++) {
                const int px = box.x - scale.left() + x, py = box.y - scale.top() + y;
                if (px >= 0 && py >= 0 && px < scale.width() && py < scale.height()) {
                    (*pixels)[static_cast<size_t>(py) * scale.width() + px] = art[static_cast<size_t>(y) * box.w + x];
                }
            }
        }
    }
}

static bool SaveScaled(const Scaled& want) {
    platform::PictureScale scale;
    if (platform::is_empty(want.part)) {
        scale.fit(want.width, want.height);
    } else {
        scale.fit_part(want.part, want.width, want.height);
    }
    const int w = scale.width(), h = scale.height();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const platform::PictureScale::Format rgb = {16, 8, 0, 0};
    scale.paint_picture(platform::device().screen.pixels(), platform::Palette, rgb,
                        reinterpret_cast<uint8_t*>(pixels.data()), w * 4, 0, 0, w - 1, h - 1);
    if (want.paused) {
        PaintPauseNote(want, scale, rgb, &pixels);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
    }
    FILE* f = std::fopen(want.path.c_str(), "wb");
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

// The optional words after SCALED.rgb; false for one it does not know.
static bool ReadWords(int argc, char** argv, Scaled* want) {
    for (int i = 6; i < argc; i++) {
        const std::string word = argv[i];
        if (word == "paused") {
            want->paused = true;
        } else if (word == "touch") {
            want->touch = true;
        } else if (word == "least" && i + 1 < argc) {
            want->least = std::atoi(argv[++i]);
        } else if (word == "part" && i + 4 < argc) {
            want->part = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]),
                          std::atoi(argv[i + 4])};
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    Scaled want;
    if (argc >= 6) {
        want.width = std::atoi(argv[3]);
        want.height = std::atoi(argv[4]);
        want.path = argv[5];
    }
    if ((argc != 3 && argc < 6) || !ReadWords(argc, argv, &want)) {
        std::fprintf(stderr,
                     "usage: %s OPEN.png DOWN.png [WIDTH HEIGHT SCALED.rgb [paused] [touch] [least N] "
                     "[part X0 Y0 X1 Y1]]\n",
                     argv[0]);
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
            if (argc >= 6) {
                saved = SaveScaled(want) && saved;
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
