// Watches a program's window on an X display from outside, as a player's
// eye would: how soon after exec the first picture shows, and how soon after
// an input event the pixels it changes reach the screen.
//
// Usage:
//   x_probe first-picture CMD [ARG]...
//       starts CMD, prints the milliseconds from exec to the first drawing
//       in its window that is not all one colour, and how many windows it
//       mapped until then (more than one: the window flashed), then ends it.
//   x_probe latency NAME COUNT X0,Y0,X1,Y1 ACTION ACTION
//       in the window called NAME, alternates the two actions COUNT times
//       (key:KEYSYM presses and releases a key, move:X,Y moves the pointer
//       to window pixel X,Y) and prints the milliseconds from each action to
//       the first change drawn inside the window rectangle X0,Y0 to X1,Y1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Waits for the next X event up to timeout_ms; false on timeout.
static bool next_event(Display* d, XEvent* ev, double timeout_ms) {
    const double end = now_ms() + timeout_ms;
    while (XPending(d) == 0) {
        const double left = end - now_ms();
        if (left <= 0) {
            return false;
        }
        struct pollfd p;
        p.fd = ConnectionNumber(d);
        p.events = POLLIN;
        p.revents = 0;
        poll(&p, 1, static_cast<int>(left) + 1);
    }
    XNextEvent(d, ev);
    return true;
}

static bool shows_a_picture(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) {
        return false;
    }
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (img == nullptr) {
        return false;
    }
    const unsigned long first = XGetPixel(img, 0, 0);
    bool varied = false;
    for (int y = 0; y < a.height && !varied; y += 2) {
        for (int x = 0; x < a.width; x += 2) {
            if (XGetPixel(img, x, y) != first) {
                varied = true;
                break;
            }
        }
    }
    XDestroyImage(img);
    return varied;
}

static int first_picture(Display* d, int damage_event, char** cmd) {
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(cmd[0], cmd);
        _exit(127);
    }
    int maps = 0;
    double shown = -1;
    std::vector<Window> watched;
    while (shown < 0 && now_ms() - start < 20000) {
        XEvent ev;
        if (!next_event(d, &ev, 100)) {
            continue;
        }
        if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) {
            maps++;
            XDamageCreate(d, ev.xmap.window, XDamageReportNonEmpty);
            watched.push_back(ev.xmap.window);
        } else if (ev.type == damage_event + XDamageNotify) {
            // The moment the drawing reached the screen, before the look at
            // it, whose cost grows with the window.
            const double drawn = now_ms() - start;
            const XDamageNotifyEvent* de = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            XDamageSubtract(d, de->damage, None, None);
            if (shows_a_picture(d, de->drawable)) {
                shown = drawn;
            }
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (shown < 0) {
        std::fprintf(stderr, "x_probe: no picture within 20 s\n");
        return 1;
    }
    std::printf("%.1f ms, %d window%s mapped\n", shown, maps, maps == 1 ? "" : "s");
    return 0;
}

static Window find_window(Display* d, Window under, const char* name) {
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

static void act(Display* d, Window w, const std::string& action) {
    if (action.compare(0, 4, "key:") == 0) {
        const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(action.c_str() + 4));
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
    } else if (action.compare(0, 5, "move:") == 0) {
        int x = 0, y = 0;
        std::sscanf(action.c_str() + 5, "%d,%d", &x, &y);
        XWarpPointer(d, None, w, 0, 0, 0, 0, x, y);
    }
    XFlush(d);
}

static int latency(Display* d, int damage_event, char** argv) {
    const Window w = find_window(d, DefaultRootWindow(d), argv[0]);
    if (w == None) {
        std::fprintf(stderr, "x_probe: no window called %s\n", argv[0]);
        return 1;
    }
    const int count = std::atoi(argv[1]);
    int x0, y0, x1, y1;
    if (std::sscanf(argv[2], "%d,%d,%d,%d", &x0, &y0, &x1, &y1) != 4) {
        std::fprintf(stderr, "x_probe: bad rectangle %s\n", argv[2]);
        return 2;
    }
    const Damage damage = XDamageCreate(d, w, XDamageReportRawRectangles);
    std::vector<double> samples;
    srand(1);
    for (int i = 0; i < count; i++) {
        // Let what the last action started settle, at a moment that falls
        // anywhere in the program's frame.
        const double settle_end = now_ms() + 120 + rand() % 80;
        XEvent ev;
        while (now_ms() < settle_end) {
            next_event(d, &ev, settle_end - now_ms());
        }
        while (XPending(d) > 0) {
            XNextEvent(d, &ev);
        }
        XDamageSubtract(d, damage, None, None);
        const double sent = now_ms();
        act(d, w, i % 2 == 0 ? argv[3] : argv[4]);
        double seen = -1;
        while (seen < 0 && now_ms() - sent < 1000) {
            if (!next_event(d, &ev, 1000 - (now_ms() - sent))) {
                break;
            }
            if (ev.type != damage_event + XDamageNotify) {
                continue;
            }
            const XDamageNotifyEvent* de = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            const XRectangle& r = de->area;
            if (r.x <= x1 && r.x + r.width > x0 && r.y <= y1 && r.y + r.height > y0) {
                seen = now_ms() - sent;
            }
        }
        if (seen >= 0) {
            samples.push_back(seen);
        }
    }
    XDamageDestroy(d, damage);
    if (samples.empty()) {
        std::fprintf(stderr, "x_probe: no action changed the rectangle\n");
        return 1;
    }
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    std::printf("n %zu of %d  min %.2f  median %.2f  p90 %.2f  max %.2f ms\n", n, count, samples[0], samples[n / 2],
                samples[std::min(n - 1, n * 9 / 10)], samples[n - 1]);
    return 0;
}

// A watched window may go away at any moment.
static int ignore_errors(Display*, XErrorEvent*) { return 0; }

int main(int argc, char** argv) {
    XSetErrorHandler(ignore_errors);
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "x_probe: cannot open the display\n");
        return 1;
    }
    int damage_event = 0, damage_error = 0, ev = 0, err = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(d, &damage_event, &damage_error) || !XTestQueryExtension(d, &ev, &err, &major, &minor)) {
        std::fprintf(stderr, "x_probe: the display lacks DAMAGE or XTEST\n");
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "first-picture") == 0) {
        return first_picture(d, damage_event, argv + 2);
    }
    if (argc == 7 && std::strcmp(argv[1], "latency") == 0) {
        return latency(d, damage_event, argv + 2);
    }
    std::fprintf(stderr,
                 "usage: x_probe first-picture CMD [ARG]...\n"
                 "       x_probe latency NAME COUNT X0,Y0,X1,Y1 ACTION ACTION\n");
    return 2;
}
