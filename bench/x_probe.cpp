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
//   x_probe watch NAME SECONDS QUIET_MS PID [PID]...
//       watches the window called NAME for SECONDS, or, with QUIET_MS above
//       0, until it has changed and then stayed unchanged for QUIET_MS (a
//       game that ended: the span ends at its last change). Prints the
//       seconds watched, the changes the window showed (drawings closer
//       together than 4 ms count as one), the wake-ups of the first PID's
//       threads, and the CPU seconds each PID's threads took.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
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

// CPU seconds and wake-ups (voluntary switches) of a process's threads.
struct ProcessUse {
    double cpu_s;
    long long wakes;
};

static ProcessUse use_of(const char* pid) {
    ProcessUse use = {0, 0};
    const std::string tasks = std::string("/proc/") + pid + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return use;
    }
    for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const std::string task = tasks + "/" + e->d_name;
        if (FILE* f = std::fopen((task + "/schedstat").c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1) {
                use.cpu_s += ns / 1e9;
            }
            std::fclose(f);
        }
        if (FILE* f = std::fopen((task + "/status").c_str(), "r")) {
            char line[256];
            long long n = 0;
            while (std::fgets(line, sizeof(line), f) != nullptr) {
                if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1) {
                    use.wakes += n;
                }
            }
            std::fclose(f);
        }
    }
    closedir(dir);
    return use;
}

static int watch(Display* d, int damage_event, int argc, char** argv) {
    const Window w = find_window(d, DefaultRootWindow(d), argv[0]);
    if (w == None) {
        std::fprintf(stderr, "x_probe: no window called %s\n", argv[0]);
        return 1;
    }
    const double seconds = std::atof(argv[1]);
    const double quiet_ms = std::atof(argv[2]);
    const int pids = argc - 3;
    char** pid = argv + 3;
    const Damage damage = XDamageCreate(d, w, XDamageReportRawRectangles);
    XSync(d, False);
    std::vector<ProcessUse> first(pids), last(pids);
    for (int i = 0; i < pids; i++) {
        first[i] = last[i] = use_of(pid[i]);
    }
    const double start = now_ms();
    double end = start + seconds * 1000;
    double last_change = -1;
    double last_drawing = -1e9;
    long long changes = 0;
    for (;;) {
        const double now = now_ms();
        if (now >= end || (quiet_ms > 0 && last_change >= 0 && now - last_change >= quiet_ms)) {
            break;
        }
        double until = end - now;
        if (quiet_ms > 0 && last_change >= 0) {
            until = std::min(until, last_change + quiet_ms - now);
        }
        XEvent ev;
        if (!next_event(d, &ev, until) || ev.type != damage_event + XDamageNotify) {
            continue;
        }
        const double at = now_ms();
        if (at - last_drawing >= 4) {
            changes++;
            last_change = at;
            if (quiet_ms > 0) {
                for (int i = 0; i < pids; i++) {
                    last[i] = use_of(pid[i]);
                }
            }
        }
        last_drawing = at;
    }
    if (quiet_ms > 0 && last_change >= 0 && now_ms() - last_change >= quiet_ms) {
        end = last_change;
    } else {
        end = now_ms();
        for (int i = 0; i < pids; i++) {
            last[i] = use_of(pid[i]);
        }
    }
    XDamageDestroy(d, damage);
    std::printf("%.3f %lld %lld", (end - start) / 1000, changes, last[0].wakes - first[0].wakes);
    for (int i = 0; i < pids; i++) {
        std::printf(" %.6f", last[i].cpu_s - first[i].cpu_s);
    }
    std::printf("\n");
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
    if (argc >= 6 && std::strcmp(argv[1], "watch") == 0) {
        return watch(d, damage_event, argc - 2, argv + 2);
    }
    std::fprintf(stderr,
                 "usage: x_probe first-picture CMD [ARG]...\n"
                 "       x_probe latency NAME COUNT X0,Y0,X1,Y1 ACTION ACTION\n"
                 "       x_probe watch NAME SECONDS QUIET_MS PID [PID]...\n");
    return 2;
}
