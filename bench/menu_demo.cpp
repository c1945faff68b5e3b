// The main menu with its demonstration game for a stretch of simulated time
// on the headless twin, as fast as the machine allows, the screen's changes
// taken after every pass as a window takes them. The run is the same every
// time, so that instruction counts (valgrind --tool=callgrind) compare the
// game's own drawing work before and after a change.
//
//   brixel_menu_demo [seconds]      (default 600 simulated seconds)
#include <cstdio>
#include <cstdlib>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/menu.h"

int main(int argc, char** argv) {
    const long long seconds = argc > 1 ? std::atoll(argv[1]) : 600;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
        return 2;
    }
    platform::HeadlessTwin twin;
    twin.keep_passes(true);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    twin.keys("q", seconds * 1000);
    menu();
    long long changes = 0;
    long long pixels = 0;
    for (const platform::HeadlessTwin::Pass& pass : twin.passes()) {
        changes += !pass.changes.empty();
        for (const platform::Area& a : pass.changes) {
            pixels += static_cast<long long>(a.x1 - a.x0 + 1) * (a.y1 - a.y0 + 1);
        }
    }
    closegraph();
    std::printf("%lld s: %zu passes, %lld with changes, %lld pixels sent\n", seconds, twin.passes().size(), changes,
                pixels);
    return 0;
}
