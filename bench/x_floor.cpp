// What a given stream of picture changes costs at the least on an X
// display, for bench/desktop.sh to set beside the game's figures: a window
// of the game's size that, evenly spread over each second, changes the
// picture CHANGES times, each time in RECTS rectangles covering PIXELS
// window pixels in all, put as the game's window puts them (a shared-memory
// image per rectangle, then one round trip so that the memory is free
// again), and otherwise sleeps. It draws nothing else and runs until it is
// killed. Its picture starts black under a white band along the top. With
// RECTS 0 it only wakes CHANGES times a second: what a game's steps cost
// that draw nothing. WAKES, when more than CHANGES, wakes that often and
// draws on as many of those wake-ups as the changes need: a game whose
// steps come more often than its picture changes.
//
//   x_floor NAME WIDTH HEIGHT CHANGES RECTS PIXELS [X [WAKES]]   (X: the window's left edge)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void add_ns(struct timespec* t, long long ns) {
    const long long sum = t->tv_nsec + ns;
    t->tv_sec += static_cast<time_t>(sum / 1000000000);
    t->tv_nsec = static_cast<long>(sum % 1000000000);
}

int main(int argc, char** argv) {
    if (argc < 7 || argc > 9) {
        std::fprintf(stderr, "usage: %s NAME WIDTH HEIGHT CHANGES RECTS PIXELS [X [WAKES]]\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const double per_second = std::atof(argv[4]);
    const double asked_rects = std::atof(argv[5]);
    const int rects = asked_rects > 0 ? std::max(1, static_cast<int>(std::lround(asked_rects))) : 0;
    const double pixels = std::atof(argv[6]);
    const int left = argc > 7 ? std::atoi(argv[7]) : 0;
    const double wakes = std::max(per_second, argc > 8 ? std::atof(argv[8]) : 0.0);
    if (width <= 0 || height <= 0 || per_second <= 0 || (rects > 0 && pixels <= 0)) {
        std::fprintf(stderr, "x_floor: nothing to draw\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr || !XShmQueryExtension(d)) {
        std::fprintf(stderr, "x_floor: no display with shared memory\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), left, 0, width, height, 0, 0, 0);
    XStoreName(d, w, argv[1]);
    XSelectInput(d, w, ExposureMask);
    XMapWindow(d, w);
    const GC gc = XCreateGC(d, w, 0, nullptr);

    XShmSegmentInfo info;
    XImage* image = XShmCreateImage(d, visual, depth, ZPixmap, nullptr, &info, width, height);
    info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = False;
    XShmAttach(d, &info);
    shmctl(info.shmid, IPC_RMID, nullptr);

    // The rectangles of one change: as square as they come, side by side.
    const int side = std::max(1, std::min(std::min(width, height / 2),
                                          static_cast<int>(std::lround(std::sqrt(pixels / std::max(rects, 1))))));
    const int across = std::max(1, width / side);
    const int down = std::max(1, (height - 4) / side);

    std::memset(image->data, 0, static_cast<size_t>(image->bytes_per_line) * height);
    for (int y = 0; y < 4; y++) {
        std::memset(image->data + y * image->bytes_per_line, 0xFF, static_cast<size_t>(width) * 4);
    }
    XEvent ev;
    XWindowEvent(d, w, ExposureMask, &ev);
    XShmPutImage(d, w, gc, image, 0, 0, 0, 0, width, height, False);
    XSync(d, False);

    const long long period_ns = static_cast<long long>(1e9 / wakes);
    // Changes owed, a fraction of one a wake-up.
    double owed = 0;
    struct timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    const long long places = static_cast<long long>(across) * down;
    long long slot = 0;
    for (;;) {
        add_ns(&due, period_ns);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        owed += per_second / wakes;
        if (rects == 0 || owed < 1) {
            continue;
        }
        owed -= 1;
        for (int r = 0; r < rects; r++, slot++) {
            // Each round over the places in the other colour, so that every
            // rectangle changes the picture.
            const uint32_t colour = (slot / places) % 2 == 0 ? 0x55FF55 : 0xAA00AA;
            const int x = static_cast<int>(slot % across) * side;
            const int y = 4 + static_cast<int>((slot / across) % down) * side;
            const int w_px = std::min(side, width - x), h_px = std::min(side, height - y);
            for (int yy = y; yy < y + h_px; yy++) {
                uint32_t* row = reinterpret_cast<uint32_t*>(image->data + yy * image->bytes_per_line) + x;
                std::fill(row, row + w_px, colour);
            }
            XShmPutImage(d, w, gc, image, x, y, x, y, w_px, h_px, False);
        }
        XSync(d, False);
        while (XPending(d) > 0) {
            XNextEvent(d, &ev);
        }
    }
}
