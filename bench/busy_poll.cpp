// Baseline for the idle-CPU measurement: the window open and a loop that
// polls the clock without ever yielding, as a DOS game loop would.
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
    volatile unsigned sink = 0;
    for (unsigned long n = 0;; n++) {
        platform::time t;
        platform::gettime(&t);
        sink = sink + t.ti_hund;
        if (n % 100000 == 0 && kbhit()) {
            break;
        }
    }
    closegraph();
    return 0;
}
