// Baseline for the CPU measurements: the window open and a loop that polls
// the clock without ever yielding, as a DOS game loop would. It runs until
// it is killed (kbhit would wait for the clock's next hundredth).
#include <csignal>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

int main() {
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    if (graphresult() != grOk) {
        return 1;
    }
    outtextxy(10, 10, "busy polling baseline");
    kbhit();  // shows the text, so that the bench sees which window this is
    // The window face turns SIGTERM into a clean close at its next wait,
    // and this loop never waits.
    std::signal(SIGTERM, SIG_DFL);
    volatile unsigned sink = 0;
    for (;;) {
        platform::time t;
        platform::gettime(&t);
        sink = sink + t.ti_hund;
    }
}
