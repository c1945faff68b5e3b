// Watches the game online from outside, as the two players' eyes would: a
// key pressed in player 1's window on one X display, and the moments its
// field changes there and in player 2's window on another display, where
// the field is played from player 1's stream.
//
// Usage:
//   online_probe DISPLAY_1 DISPLAY_2 NAME COUNT X0,Y0,X1,Y1 KEY KEY [SETTLE_MS]
// In the windows called NAME, the rectangle (window pixels) holds player
// 1's field. COUNT times, SETTLE_MS (300) and up to 100 ms more after a
// gravity step shows in player 1's own window (long enough for it to show
// in player 2's, and short of the next), presses the next of the two keys
// there and prints the milliseconds until the change shows in player 1's
// window and in player 2's.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

Window find_window(Display* d, Window under, const char* name) {
    char* found = nullptr;
    if (XFetchName(d, under, &found) && found != nullptr) {
        const bool same = std::strcmp(found, name) == 0;
        XFree(found);
        if (same) {
            return under;
        }
    }
    Window root_return, parent;
    Window* children = nullptr;
    unsigned n = 0;
    Window hit = None;
    if (XQueryTree(d, under, &root_return, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && hit == None; i++) {
            hit = find_window(d, children[i], name);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return hit;
}

struct Watched {
    Display* display;
    int damage_event;
    Window window;
    Damage damage;
};

bool open_watched(const char* name, const char* window_name, Watched* w) {
    w->display = XOpenDisplay(name);
    if (w->display == nullptr) {
        std::fprintf(stderr, "online_probe: cannot open display %s\n", name);
        return false;
    }
    int error_base = 0;
    if (!XDamageQueryExtension(w->display, &w->damage_event, &error_base)) {
        std::fprintf(stderr, "online_probe: no Damage extension on %s\n", name);
        return false;
    }
    w->window = find_window(w->display, DefaultRootWindow(w->display), window_name);
    if (w->window == None) {
        std::fprintf(stderr, "online_probe: no window called %s on %s\n", window_name, name);
        return false;
    }
    w->damage = XDamageCreate(w->display, w->window, XDamageReportRawRectangles);
    XSync(w->display, False);
    return true;
}

// Throws away what was drawn so far.
void forget(Watched* w) {
    XSync(w->display, False);
    XEvent ev;
    while (XPending(w->display) > 0) {
        XNextEvent(w->display, &ev);
    }
    XDamageSubtract(w->display, w->damage, None, None);
}

// Whether a drawing that touches the rectangle came, looking for at most
// wait_ms.
bool drawn_in(Watched* w, int x0, int y0, int x1, int y1, double wait_ms) {
    const double end = now_ms() + wait_ms;
    for (;;) {
        while (XPending(w->display) > 0) {
            XEvent ev;
            XNextEvent(w->display, &ev);
            if (ev.type != w->damage_event + XDamageNotify) {
                continue;
            }
            const XDamageNotifyEvent* de = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            const XRectangle& a = de->area;
            if (a.x <= x1 && a.x + a.width > x0 && a.y <= y1 && a.y + a.height > y0) {
                return true;
            }
        }
        const double left = end - now_ms();
        if (left <= 0) {
            return false;
        }
        struct pollfd p;
        p.fd = ConnectionNumber(w->display);
        p.events = POLLIN;
        p.revents = 0;
        poll(&p, 1, static_cast<int>(left) + 1);
    }
}

void press(Display* d, const char* key) {
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr, "usage: online_probe DISPLAY_1 DISPLAY_2 NAME COUNT X0,Y0,X1,Y1 KEY KEY [SETTLE_MS]\n");
        return 2;
    }
    Watched one, two;
    if (!open_watched(argv[1], argv[3], &one) || !open_watched(argv[2], argv[3], &two)) {
        return 1;
    }
    const int count = std::atoi(argv[4]);
    const int settle = argc == 9 ? std::atoi(argv[8]) : 300;
    int x0, y0, x1, y1;
    if (std::sscanf(argv[5], "%d,%d,%d,%d", &x0, &y0, &x1, &y1) != 4) {
        std::fprintf(stderr, "online_probe: bad rectangle %s\n", argv[5]);
        return 2;
    }
    std::vector<double> own, friends;
    for (int i = 0; i < count; i++) {
        // A gravity step: the next is a drop interval away.
        forget(&one);
        if (!drawn_in(&one, x0, y0, x1, y1, 5000)) {
            std::fprintf(stderr, "online_probe: the field did not move by itself within 5 s\n");
            return 1;
        }
        const double settle_end = now_ms() + settle + std::rand() % 100;
        while (now_ms() < settle_end) {
            drawn_in(&one, 0, 0, 0, 0, settle_end - now_ms());
        }
        forget(&one);
        forget(&two);
        const double sent = now_ms();
        press(one.display, i % 2 == 0 ? argv[6] : argv[7]);
        double seen_one = -1, seen_two = -1;
        while ((seen_one < 0 || seen_two < 0) && now_ms() - sent < 1000) {
            if (seen_one < 0 && drawn_in(&one, x0, y0, x1, y1, 0)) {
                seen_one = now_ms() - sent;
            }
            if (seen_two < 0 && drawn_in(&two, x0, y0, x1, y1, 1)) {
                seen_two = now_ms() - sent;
            }
        }
        if (seen_one < 0 || seen_two < 0) {
            std::fprintf(stderr, "online_probe: key %d showed in no window within 1 s\n", i + 1);
            return 1;
        }
        own.push_back(seen_one);
        friends.push_back(seen_two);
        std::printf("key %2d: its own window %6.1f ms, the friend's %6.1f ms\n", i + 1, seen_one, seen_two);
    }
    std::printf("median: its own window %.1f ms, the friend's %.1f ms; slowest: %.1f ms and %.1f ms\n", median(own),
                median(friends), *std::max_element(own.begin(), own.end()),
                *std::max_element(friends.begin(), friends.end()));
    return 0;
}
