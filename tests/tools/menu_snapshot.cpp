// Saves the main menu as the headless twin draws it, as it first opens and
// after one press of the down arrow, so that the real window can be compared
// with it pixel for pixel.
//
// Usage: menu_snapshot OPEN.png DOWN.png
#include <cstdio>
#include <string>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/menu.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OPEN.png DOWN.png\n", argv[0]);
        return 2;
    }
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    bool saved = true;
    const std::string open_png = argv[1];
    const std::string down_png = argv[2];
    twin.call([&] { saved = twin.save_png(open_png) && saved; }, 50);
    twin.keys(std::string("\0P", 2));
    twin.call([&] { saved = twin.save_png(down_png) && saved; }, 50);
    twin.keys("q");
    menu();
    closegraph();
    return saved ? 0 : 1;
}
