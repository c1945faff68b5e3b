// Saves a text page as the headless twin shows it, so that the real window
// can be compared with it pixel for pixel and people can look at it.
//
// Usage: render_page PAGE OUT.png
#include <cstdio>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/viewer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PAGE OUT.png\n", argv[0]);
        return 2;
    }
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    DisplayFile(argv[1]);
    const bool saved = twin.save_png(argv[2]);
    closegraph();
    return saved ? 0 : 1;
}
