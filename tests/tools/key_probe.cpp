// Times how soon a game window answers a key that follows the release of
// another, as a player's eye would: the falling piece's place on the screen.
//
// Usage: key_probe WINDOW_ID TRIALS HOLD_MS LIMIT_MS X0,Y0,X1,Y1
//
// The window shows a game whose falling piece lies alone in the field X0,Y0
// to X1,Y1 (640 x 480 picture pixels, inclusive) and moves a cell at Left
// and Right. The probe holds Left, then for each trial lets go of the key
// held HOLD_MS, presses the other arrow at once (0 to 0.4 ms later) and
// waits, up to a second, for the piece to stand a cell over. Trials in which
// the piece landed are made again. Prints each answer later than LIMIT_MS
// and a summary; exits 0 when every answer came within LIMIT_MS, 1 when
// one did not, 2 when it could not measure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Where the falling piece stands, in picture pixels; none when the field is
// empty (a grab between erasing and drawing).
struct Place {
    bool seen;
    int left;
    int top;
};

struct Probe {
    Display* display;
    Window window;
    int damage_event;
    Damage damage;
    int scale;
    int x0, y0, x1, y1;  // the field, in picture pixels

    // The piece is the lit cells from the topmost down four rows of cells:
    // pieces landed lie further down, until the stack nears the top.
    Place look() const {
        Place p = {false, 0, 0};
        XImage* img = XGetImage(display, window, x0 * scale, y0 * scale, (x1 - x0 + 1) * scale, (y1 - y0 + 1) * scale,
                                AllPlanes, ZPixmap);
        if (img == nullptr) {
            return p;
        }
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        for (int y = 0; y < h && (!p.seen || y < p.top + 80); y++) {
            for (int x = 0; x < w; x++) {
                if ((XGetPixel(img, x * scale, y * scale) & 0xFFFFFF) == 0) {
                    continue;
                }
                if (!p.seen) {
                    p.seen = true;
                    p.top = y;
                    p.left = x;
                }
                p.left = std::min(p.left, x);
            }
        }
        XDestroyImage(img);
        return p;
    }

    // Waits up to until_ms (of now_ms) for the window to change; false when
    // it did not.
    bool changed(double until_ms) const {
        for (;;) {
            while (XPending(display) > 0) {
                XEvent ev;
                XNextEvent(display, &ev);
                if (ev.type == damage_event + XDamageNotify) {
                    XDamageSubtract(display, damage, None, None);
                    return true;
                }
            }
            const double left = until_ms - now_ms();
            if (left <= 0) {
                return false;
            }
            struct pollfd p;
            p.fd = ConnectionNumber(display);
            p.events = POLLIN;
            p.revents = 0;
            poll(&p, 1, static_cast<int>(left) + 1);
        }
    }

    void key(KeySym sym, bool down) const {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        XFlush(display);
    }

    // Waits up to timeout_ms for the piece to stand at left; returns the
    // milliseconds from since_ms, -1 when it did not come, -2 when a new
    // piece came instead.
    double answer(int want_left, int top_before, double since_ms, double timeout_ms) const {
        const double until = since_ms + timeout_ms;
        for (;;) {
            const Place p = look();
            const double at = now_ms();
            if (p.seen && p.top < top_before) {
                return -2;
            }
            if (p.seen && p.left == want_left) {
                return at - since_ms;
            }
            if (!changed(until)) {
                return -1;
            }
        }
    }
};

bool parse_field(const char* s, Probe* probe) {
    return std::sscanf(s, "%d,%d,%d,%d", &probe->x0, &probe->y0, &probe->x1, &probe->y1) == 4 &&
           probe->x0 <= probe->x1 && probe->y0 <= probe->y1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: key_probe WINDOW_ID TRIALS HOLD_MS LIMIT_MS X0,Y0,X1,Y1\n");
        return 2;
    }
    Probe probe;
    probe.window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const int trials = std::atoi(argv[2]);
    const double hold_ms = std::atof(argv[3]);
    const double limit_ms = std::atof(argv[4]);
    if (trials <= 0 || hold_ms <= 0 || limit_ms <= 0 || !parse_field(argv[5], &probe)) {
        std::fprintf(stderr, "key_probe: bad arguments\n");
        return 2;
    }
    probe.display = XOpenDisplay(nullptr);
    if (probe.display == nullptr) {
        std::fprintf(stderr, "key_probe: cannot open the display\n");
        return 2;
    }
    int damage_error = 0, ev = 0, err = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(probe.display, &probe.damage_event, &damage_error) ||
        !XTestQueryExtension(probe.display, &ev, &err, &major, &minor)) {
        std::fprintf(stderr, "key_probe: the display lacks DAMAGE or XTEST\n");
        return 2;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(probe.display, probe.window, &a) || a.width < 640 || a.width % 640 != 0) {
        std::fprintf(stderr, "key_probe: no window %s a whole multiple of 640 wide\n", argv[1]);
        return 2;
    }
    probe.scale = a.width / 640;
    probe.damage = XDamageCreate(probe.display, probe.window, XDamageReportNonEmpty);
    XSync(probe.display, False);

    // The first press, to be held.
    KeySym held = XK_Left;
    Place before = probe.look();
    if (!before.seen) {
        std::fprintf(stderr, "key_probe: no piece in the field\n");
        return 2;
    }
    double pressed = now_ms();
    probe.key(held, true);
    if (probe.answer(before.left - 16, before.top, pressed, 1000) < 0) {
        probe.key(held, false);
        std::fprintf(stderr, "key_probe: the piece did not move at the first Left\n");
        return 2;
    }

    std::vector<double> answers;
    int late = 0, remade = 0;
    for (int i = 0; static_cast<int>(answers.size()) < trials; i++) {
        while (now_ms() < pressed + hold_ms) {
            probe.changed(pressed + hold_ms);
        }
        before = probe.look();
        const KeySym next = held == XK_Left ? XK_Right : XK_Left;
        const int want = before.left + (next == XK_Left ? -16 : 16);
        probe.key(held, false);
        const int gap_us = i % 9 * 50;
        if (gap_us > 0) {
            usleep(gap_us);
        }
        pressed = now_ms();
        probe.key(next, true);
        held = next;
        const double ms = probe.answer(want, before.top, pressed, 1000);
        if (ms == -2 || !before.seen) {
            if (++remade > 10) {
                std::fprintf(stderr, "key_probe: new pieces kept coming\n");
                probe.key(held, false);
                return 2;
            }
            continue;
        }
        const double counted = ms < 0 ? 1000 : ms;
        answers.push_back(counted);
        if (counted > limit_ms) {
            late++;
            std::printf("trial %zu: %s pressed %d us after the release moved the piece %s %.0f ms\n", answers.size(),
                        next == XK_Left ? "Left" : "Right", gap_us, ms < 0 ? "not within" : "after", counted);
        }
    }
    probe.key(held, false);
    std::sort(answers.begin(), answers.end());
    const size_t n = answers.size();
    std::printf("%zu presses after a release: median %.1f ms, p95 %.1f ms, slowest %.1f ms; %d later than %.0f ms\n", n,
                answers[n / 2], answers[std::min(n - 1, n * 95 / 100)], answers[n - 1], late, limit_ms);
    XDamageDestroy(probe.display, probe.damage);
    XCloseDisplay(probe.display);
    return late == 0 ? 0 : 1;
}
