// Watches a program's window on an X display from outside, as a player's
// eye would, for bench/desktop.sh. Every measurement first makes sure the
// window shows the screen it is meant to measure, and again at its end, and
// fails loudly when it does not.
//
// Usage:
//   x_probe first-picture CMD [ARG]...
//       starts CMD, prints the milliseconds from exec to the first drawing
//       in its window that is not all one colour, and how many windows it
//       mapped until then (more than one: the window flashed), then ends it.
//   x_probe wait NAME SCREEN SECONDS
//       waits until the window called NAME shows SCREEN (below).
//   x_probe cpu NAME SCREEN SECONDS PID XPID [FILE]
//       the CPU seconds of PID's threads and of the X server XPID, and
//       PID's wake-ups, over SECONDS, while the window shows SCREEN. With
//       FILE (the game's results log) the span instead ends when the file
//       grows, the moment the game ends, and the window must then show
//       "Game Over". It also counts the window's drawings (as below), from
//       one small report each, and looks at no pixel: all the X server
//       does for the bench meanwhile. Prints: seconds wake-ups cpu xcpu
//       drawings.
//   x_probe changes NAME SCREEN SECONDS [FILE]
//       counts the changes of the window's picture over the same kind of
//       span: drawings within 4 ms of each other are one drawing, and a
//       drawing counts only when some pixel it covers took another colour.
//       Prints: seconds changes drawings rectangles sent-pixels, the last
//       two those of the drawings that changed the picture.
//   x_probe latency NAME SCREEN COUNT X0,Y0,X1,Y1 STILL_MS ACTION ACTION
//       alternates the two actions COUNT times (key:KEYSYM presses and
//       releases a key), each once the rectangle X0,Y0 to X1,Y1 (window
//       pixels) has not changed for STILL_MS, and prints the milliseconds
//       from each action to the first change of the picture inside it:
//       p50, p95 and the largest.
//
// SCREEN is one of: menu, difficulty, computer (a game against the
// computer), alone (a game alone), gameover, busy (the busy-polling
// baseline), floor (bench/x_floor), ltris-menu, ltris-demo, ltris-vscpu.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

static void sleep_ms(double ms) {
    struct timespec t;
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_nsec = static_cast<long>((ms - t.tv_sec * 1000.0) * 1e6);
    nanosleep(&t, nullptr);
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
        poll(&p, 1, static_cast<int>(std::ceil(left)));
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
    while (shown < 0 && now_ms() - start < 20000) {
        XEvent ev;
        if (!next_event(d, &ev, 100)) {
            continue;
        }
        if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) {
            maps++;
            XDamageCreate(d, ev.xmap.window, XDamageReportNonEmpty);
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

// A rectangle of window pixels, corners inclusive.
struct Box {
    int x0, y0, x1, y1;
};

// The window's picture, taken whole or in parts through shared memory
// where the display offers it, so that looking costs the X server little.
class Picture {
public:
    Picture(Display* display, Window window) : d(display), w(window), width(0), height(0), shm(false), image(nullptr) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) {
            return;
        }
        width = a.width;
        height = a.height;
        visual = a.visual;
        depth = a.depth;
        kept.assign(static_cast<size_t>(width) * height, 0);
        shm = XShmQueryExtension(d);
        if (shm) {
            info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(width) * height * 4, IPC_CREAT | 0600);
            info.shmaddr = info.shmid >= 0 ? static_cast<char*>(shmat(info.shmid, nullptr, 0)) : nullptr;
            info.readOnly = False;
            shm = info.shmaddr != nullptr && info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d, &info);
            XSync(d, False);
            if (info.shmid >= 0) {
                shmctl(info.shmid, IPC_RMID, nullptr);  // gone once both sides let go
            }
        }
    }
    ~Picture() {
        drop_image();
        if (shm) {
            XShmDetach(d, &info);
            XSync(d, False);
            shmdt(info.shmaddr);
        }
    }
    bool ready() const { return width > 0; }
    int w_px() const { return width; }
    int h_px() const { return height; }
    // The colour of a pixel as 0xRRGGBB, from the picture last kept.
    uint32_t rgb(int x, int y) const {
        const unsigned long p = kept[static_cast<size_t>(y) * width + x];
        return static_cast<uint32_t>(channel(p, red_mask) << 16 | channel(p, green_mask) << 8 | channel(p, blue_mask));
    }

    // Fetches box b of the window as it is now; false when it cannot.
    bool fetch(Box b) {
        drop_image();
        b.x0 = std::max(b.x0, 0);
        b.y0 = std::max(b.y0, 0);
        b.x1 = std::min(b.x1, width - 1);
        b.y1 = std::min(b.y1, height - 1);
        if (b.x0 > b.x1 || b.y0 > b.y1) {
            return false;
        }
        const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
        if (shm) {
            image = XShmCreateImage(d, visual, depth, ZPixmap, info.shmaddr, &info, bw, bh);
            if (image != nullptr && !XShmGetImage(d, w, image, b.x0, b.y0, AllPlanes)) {
                drop_image();
            }
        } else {
            image = XGetImage(d, w, b.x0, b.y0, bw, bh, AllPlanes, ZPixmap);
        }
        if (image == nullptr) {
            return false;
        }
        red_mask = image->red_mask;
        green_mask = image->green_mask;
        blue_mask = image->blue_mask;
        fetched = b;
        return true;
    }
    // Keeps box r of what was fetched; returns how many of its pixels took
    // another colour since they were last kept, and adds those inside focus
    // to *in_focus.
    long long keep(const Box& r, const Box& focus, long long* in_focus) {
        if (image == nullptr) {
            return 0;
        }
        const int x0 = std::max(r.x0, fetched.x0), x1 = std::min(r.x1, fetched.x1);
        const int y0 = std::max(r.y0, fetched.y0), y1 = std::min(r.y1, fetched.y1);
        long long changed = 0;
        for (int y = y0; y <= y1; y++) {
            uint32_t* row = &kept[static_cast<size_t>(y) * width];
            for (int x = x0; x <= x1; x++) {
                const uint32_t p = pixel(x - fetched.x0, y - fetched.y0);
                if (row[x] != p) {
                    row[x] = p;
                    changed++;
                    *in_focus += x >= focus.x0 && x <= focus.x1 && y >= focus.y0 && y <= focus.y1;
                }
            }
        }
        return changed;
    }
    void keep_all() {
        const Box all{0, 0, width - 1, height - 1};
        long long unused = 0;
        if (fetch(all)) {
            keep(all, all, &unused);
        }
    }

private:
    uint32_t pixel(int x, int y) const {
        if (image->bits_per_pixel == 32) {
            return reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line)[x];
        }
        return static_cast<uint32_t>(XGetPixel(image, x, y));
    }
    void drop_image() {
        if (image == nullptr) {
            return;
        }
        if (shm) {
            image->data = nullptr;  // the shared segment is not the image's to free
        }
        XDestroyImage(image);
        image = nullptr;
    }
    static unsigned long channel(unsigned long p, unsigned long mask) {
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            shift++;
        }
        const unsigned long v = (p & mask) >> shift;
        const unsigned long top = mask >> shift;
        return top == 255 ? v : v * 255 / top;
    }

    Display* d;
    Window w;
    int width, height;
    Visual* visual;
    int depth;
    bool shm;
    XShmSegmentInfo info;
    XImage* image;
    Box fetched;
    unsigned long red_mask = 0, green_mask = 0, blue_mask = 0;
    std::vector<uint32_t> kept;
};

// The game's 16 colours, as its window shows them.
static const uint32_t Palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Looks at a whole picture of the game (640 x 480 grown by a whole
// multiple, centred) or of LTris (640 x 480 as it is).
class Look {
public:
    explicit Look(const Picture& p) : pic(p) {
        m = std::max(1, std::min(p.w_px() / 640, p.h_px() / 480));
        left = (p.w_px() - 640 * m) / 2;
        top = (p.h_px() - 480 * m) / 2;
    }
    // The game's colour of its screen pixel (x, y), -1 for none of them.
    int colour(int x, int y) const {
        const int wx = left + x * m + m / 2, wy = top + y * m + m / 2;
        if (wx < 0 || wy < 0 || wx >= pic.w_px() || wy >= pic.h_px()) {
            return -1;
        }
        const uint32_t c = pic.rgb(wx, wy);
        for (int i = 0; i < 16; i++) {
            if (Palette[i] == c) {
                return i;
            }
        }
        return -1;
    }
    // Screen pixels of colour c in the box, every pixel.
    int count(int c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                n += colour(x, y) == c;
            }
        }
        return n;
    }
    int count_not(int c, int x0, int y0, int x1, int y1) const {
        return (x1 - x0 + 1) * (y1 - y0 + 1) - count(c, x0, y0, x1, y1);
    }
    // LTris: window pixels in the box (every other one each way) for which
    // test holds.
    int count_rgb(bool (*test)(int, int, int), int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1 && y < pic.h_px(); y += 2) {
            for (int x = x0; x <= x1 && x < pic.w_px(); x += 2) {
                const uint32_t c = pic.rgb(x, y);
                n += test(c >> 16 & 255, c >> 8 & 255, c & 255);
            }
        }
        return n;
    }

private:
    const Picture& pic;
    int m, left, top;
};

static bool blue(int r, int g, int b) { return b > 120 && r < 90 && g < 90 && b > r + 60; }
static bool red(int r, int g, int b) { return r > 120 && g < 90 && b < 110 && r > b + 40; }
static bool dark(int r, int g, int b) { return r + g + b < 150; }

static std::string fail(const char* what, int n) { return std::string(what) + " (" + std::to_string(n) + ")"; }

// Empty when the picture shows the screen, else what does not fit.
static std::string check_screen(const Look& l, const std::string& screen) {
    const int Green = 10, White = 15, Yellow = 14, Black = 0;
    // The frame of a player's field whose area starts at x.
    const auto frame = [&](int x) {
        return l.colour(x + 19, 49) == Green && l.colour(x + 213, 451) == Green && l.colour(x + 116, 49) == Green;
    };
    int n;
    if (screen == "menu") {
        if ((n = l.count(Yellow, 199, 20, 415, 43)) < 200)
            return fail("no yellow title", n);
        if (!frame(319))
            return "no demonstration's field";
        if ((n = l.count(Green, 50, 150, 250, 408)) < 40)
            return fail("no highlighted entry", n);
        if ((n = l.count(White, 50, 150, 250, 408)) < 200)
            return fail("no entries", n);
        return "";
    }
    if (screen == "difficulty") {
        if ((n = l.count(White, 100, 100, 300, 107)) < 100)
            return fail("no \"Choose difficulty level\"", n);
        if ((n = l.count_not(Black, 0, 0, 639, 90)) > 0)
            return fail("something above it", n);
        return "";
    }
    if (screen == "computer" || screen == "alone") {
        const bool two = screen == "computer";
        if (two ? !frame(0) || !frame(310) : !frame(160))
            return "not the fields of this game";
        if (two ? frame(160) : frame(0) || frame(310))
            return "the fields of another game";
        if ((n = l.count(White, 375, 470, 630, 477)) < 100)
            return fail("no credit line", n);
        return "";
    }
    if (screen == "gameover") {
        if ((n = l.count(White, 200, 239, 439, 246)) < 30)
            return fail("no \"Game Over\"", n);
        if ((n = l.count_not(Black, 0, 0, 639, 238) + l.count_not(Black, 0, 247, 639, 479)) > 0)
            return fail("more than \"Game Over\"", n);
        return "";
    }
    if (screen == "busy") {
        if ((n = l.count(White, 10, 10, 200, 17)) < 50)
            return fail("no \"busy polling baseline\"", n);
        return "";
    }
    if (screen == "floor") {
        if ((n = l.count(White, 0, 0, 639, 0)) < 600)
            return fail("no white top line", n);
        return "";
    }
    if (screen == "ltris-menu") {
        if ((n = l.count_rgb(blue, 150, 30, 520, 150)) < 1500)
            return fail("no blue title", n);
        return "";
    }
    // Pieces in LTris's fields can be blue or red too, but never cover
    // half as much as a title.
    if (screen == "ltris-demo") {
        if ((n = l.count_rgb(blue, 150, 30, 520, 150)) > 1000)
            return fail("the menu's title", n);
        if ((n = l.count_rgb(red, 320, 50, 600, 150)) < 600)
            return fail("no red title beside the field", n);
        return "";
    }
    if (screen == "ltris-vscpu") {
        if ((n = l.count_rgb(blue, 150, 30, 520, 150)) > 1000)
            return fail("the menu's title", n);
        // Both players' boxes of figures along the bottom.
        if ((n = std::min(l.count_rgb(dark, 40, 425, 200, 470), l.count_rgb(dark, 440, 425, 600, 470))) < 1000)
            return fail("not two players' figures", n);
        return "";
    }
    return "unknown screen " + screen;
}

static std::string look_at(Display* d, Window w, const std::string& screen) {
    Picture p(d, w);
    if (!p.ready()) {
        return "the window is gone";
    }
    p.keep_all();
    return check_screen(Look(p), screen);
}

// The window, once it shows the screen (waiting up to wait_ms); else says
// why not and returns None.
static Window on_screen(Display* d, const char* name, const std::string& screen, double wait_ms, const char* when) {
    const double end = now_ms() + wait_ms;
    std::string why = "no window called " + std::string(name);
    for (;;) {
        const Window w = find_window(d, DefaultRootWindow(d), name);
        if (w != None) {
            why = look_at(d, w, screen);
            if (why.empty()) {
                return w;
            }
        }
        if (now_ms() >= end) {
            break;
        }
        sleep_ms(50);
    }
    std::fprintf(stderr, "x_probe: %s, %s does not show %s: %s\n", when, name, screen.c_str(), why.c_str());
    return None;
}

static void act(Display* d, const std::string& action) {
    if (action.compare(0, 4, "key:") == 0) {
        const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(action.c_str() + 4));
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
    }
    XFlush(d);
}

// Sees the picture change: damage reports gathered into drawings (those
// within 4 ms of a drawing's first report belong to it), and a drawing
// changes the picture only where a pixel it covers took another colour.
class ChangeWatch {
public:
    ChangeWatch(Display* display, Window window, int damage_events)
        : d(display), damage_event(damage_events), picture(display, window) {
        damage = XDamageCreate(d, window, XDamageReportRawRectangles);
        XSync(d, False);
        // A new damage object reports the whole window once.
        XEvent ev;
        while (XPending(d) > 0) {
            XNextEvent(d, &ev);
        }
        picture.keep_all();
    }
    ~ChangeWatch() { XDamageDestroy(d, damage); }

    struct Drawing {
        long long rects;    // reports in it
        long long sent;     // pixels they cover
        long long changed;  // of those, pixels that took another colour
        double changed_at;  // when the first report that changed a pixel inside the box came, or -1
    };
    // The next drawing to begin before until_ms (now_ms() time); false when
    // none did.
    bool next(double until_ms, const Box& box, Drawing* out) {
        XEvent ev;
        std::vector<Box> rects;
        std::vector<double> times;
        Box all{1 << 30, 1 << 30, -1, -1};
        for (;;) {
            const double limit = times.empty() ? until_ms : times[0] + 4;
            const double wait = limit - now_ms();
            if (wait <= 0 || !next_event(d, &ev, wait)) {
                break;
            }
            if (ev.type != damage_event + XDamageNotify) {
                continue;
            }
            const XRectangle& r = reinterpret_cast<XDamageNotifyEvent*>(&ev)->area;
            const Box b{r.x, r.y, r.x + r.width - 1, r.y + r.height - 1};
            rects.push_back(b);
            times.push_back(now_ms());
            all = Box{std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
        }
        if (rects.empty()) {
            return false;
        }
        out->rects = static_cast<long long>(rects.size());
        out->sent = out->changed = 0;
        out->changed_at = -1;
        // One look at all the drawing covers, then rectangle by rectangle.
        const bool fetched = picture.fetch(all);
        for (size_t i = 0; i < rects.size(); i++) {
            const Box& r = rects[i];
            out->sent += static_cast<long long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
            long long in_box = 0;
            if (fetched) {
                out->changed += picture.keep(r, box, &in_box);
            }
            if (in_box > 0 && out->changed_at < 0) {
                out->changed_at = times[i];
            }
        }
        return true;
    }
    Box whole() const { return Box{0, 0, picture.w_px() - 1, picture.h_px() - 1}; }

private:
    Display* d;
    int damage_event;
    Damage damage;
    Picture picture;
};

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

static long long size_of(const char* file) {
    struct stat st;
    return stat(file, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The span a measurement covers: SECONDS, or with a results log, until the
// log grows (the game's end), at most SECONDS.
class Span {
public:
    Span(double seconds, const char* log) : start(now_ms()), end(start + seconds * 1000), file(log), size(-1) {
        if (file != nullptr) {
            size = size_of(file);
        }
    }
    bool game() const { return file != nullptr; }
    // False once the span is over; `last` is then the moment it ended at.
    bool going() {
        const double now = now_ms();
        if (file != nullptr && size_of(file) != size) {
            return false;
        }
        return now < end;
    }
    bool timed_out() const { return now_ms() >= end; }
    double start;
    double end;

private:
    const char* file;
    long long size;
};

// What the window must show at a span's end: the same screen, or Game Over
// after a game.
static bool check_end(Display* d, const char* name, const std::string& screen, Span& span) {
    if (span.game()) {
        if (span.timed_out()) {
            std::fprintf(stderr, "x_probe: the game on %s did not end within the span\n", name);
            return false;
        }
        return on_screen(d, name, "gameover", 500, "after the game") != None;
    }
    return on_screen(d, name, screen, 0, "at the end") != None;
}

static int cpu(Display* d, int damage_event, int argc, char** argv) {
    const char* name = argv[0];
    const std::string screen = argv[1];
    const Window w = on_screen(d, name, screen, 500, "at the start");
    if (w == None) {
        return 1;
    }
    const char* pid = argv[3];
    const char* xpid = argv[4];
    // Drawings are counted from one report each, the damage taken back at
    // once: no pixel is looked at.
    const Damage damage = XDamageCreate(d, w, XDamageReportNonEmpty);
    XSync(d, False);
    XEvent ev;
    while (XPending(d) > 0) {
        XNextEvent(d, &ev);
    }
    XDamageSubtract(d, damage, None, None);
    XFlush(d);
    Span span(std::atof(argv[2]), argc > 5 ? argv[5] : nullptr);
    const ProcessUse first = use_of(pid), xfirst = use_of(xpid);
    ProcessUse last = first, xlast = xfirst;
    double last_at = span.start, drawing_at = -1;
    long long drawings = 0, counted = 0;
    // Looked at every 20 ms; after a game the last look before the log grew
    // is its last moment.
    while (span.going()) {
        last = use_of(pid);
        xlast = use_of(xpid);
        last_at = now_ms();
        counted = drawings;
        const double tick = std::min(span.end, last_at + 20);
        while (next_event(d, &ev, tick - now_ms())) {
            if (ev.type != damage_event + XDamageNotify) {
                continue;
            }
            XDamageSubtract(d, damage, None, None);
            XFlush(d);
            const double at = now_ms();
            if (drawing_at < 0 || at - drawing_at >= 4) {
                drawings++;
                drawing_at = at;
            }
        }
    }
    if (!span.game()) {
        last = use_of(pid);
        xlast = use_of(xpid);
        last_at = now_ms();
        counted = drawings;
    }
    XDamageDestroy(d, damage);
    if (!check_end(d, name, screen, span)) {
        return 1;
    }
    std::printf("%.3f %lld %.6f %.6f %lld\n", (last_at - span.start) / 1000, last.wakes - first.wakes,
                last.cpu_s - first.cpu_s, xlast.cpu_s - xfirst.cpu_s, counted);
    return 0;
}

static int changes(Display* d, int damage_event, int argc, char** argv) {
    const char* name = argv[0];
    const std::string screen = argv[1];
    const Window w = on_screen(d, name, screen, 500, "at the start");
    if (w == None) {
        return 1;
    }
    Span span(std::atof(argv[2]), argc > 3 ? argv[3] : nullptr);
    long long changes = 0, drawings = 0, rects = 0, sent = 0;
    double last_at = span.start;
    {
        ChangeWatch watch(d, w, damage_event);
        const Box all = watch.whole();
        while (span.going()) {
            ChangeWatch::Drawing drawing;
            if (!watch.next(std::min(span.end, now_ms() + 20), all, &drawing)) {
                continue;
            }
            drawings++;
            if (drawing.changed > 0) {
                changes++;
                rects += drawing.rects;
                sent += drawing.sent;
            }
            last_at = now_ms();
        }
        if (!span.game()) {
            last_at = now_ms();
        }
    }
    if (!check_end(d, name, screen, span)) {
        return 1;
    }
    std::printf("%.3f %lld %lld %lld %lld\n", (last_at - span.start) / 1000, changes, drawings, rects, sent);
    return 0;
}

static double percentile(const std::vector<double>& sorted, double q) {
    const size_t rank = static_cast<size_t>(std::ceil(q * sorted.size()));
    return sorted[std::min(sorted.size() - 1, rank > 0 ? rank - 1 : 0)];
}

static int latency(Display* d, int damage_event, char** argv) {
    const char* name = argv[0];
    const std::string screen = argv[1];
    const int count = std::atoi(argv[2]);
    Box box;
    if (std::sscanf(argv[3], "%d,%d,%d,%d", &box.x0, &box.y0, &box.x1, &box.y1) != 4) {
        std::fprintf(stderr, "x_probe: bad rectangle %s\n", argv[3]);
        return 2;
    }
    const double still_ms = std::atof(argv[4]);
    const Window w = on_screen(d, name, screen, 500, "at the start");
    if (w == None) {
        return 1;
    }
    std::vector<double> samples;
    srand(1);
    {
        ChangeWatch watch(d, w, damage_event);
        ChangeWatch::Drawing drawing;
        for (int i = 0; i < count; i++) {
            // Still for still_ms, then a moment that falls anywhere in the
            // program's frame.
            double quiet_since = now_ms();
            const double give_up = quiet_since + 10000;
            while (now_ms() - quiet_since < still_ms && now_ms() < give_up) {
                if (watch.next(quiet_since + still_ms, box, &drawing) && drawing.changed_at >= 0) {
                    quiet_since = now_ms();
                }
            }
            const double jitter_end = now_ms() + rand() % 20;
            while (now_ms() < jitter_end) {
                watch.next(jitter_end, box, &drawing);
            }
            const double sent = now_ms();
            act(d, i % 2 == 0 ? argv[5] : argv[6]);
            double seen = -1;
            while (seen < 0 && now_ms() - sent < 1000) {
                if (watch.next(sent + 1000, box, &drawing) && drawing.changed_at >= 0) {
                    seen = drawing.changed_at - sent;
                }
            }
            if (seen >= 0) {
                samples.push_back(seen);
            }
        }
    }
    if (on_screen(d, name, screen, 0, "at the end") == None) {
        return 1;
    }
    if (samples.empty()) {
        std::fprintf(stderr, "x_probe: no action changed the rectangle\n");
        return 1;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("n %zu of %d  p50 %.1f  p95 %.1f  max %.1f ms\n", samples.size(), count, percentile(samples, 0.5),
                percentile(samples, 0.95), samples.back());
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
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "first-picture" && argc >= 3) {
        return first_picture(d, damage_event, argv + 2);
    }
    if (command == "wait" && argc == 5) {
        return on_screen(d, argv[2], argv[3], std::atof(argv[4]) * 1000, "waiting") == None ? 1 : 0;
    }
    if (command == "cpu" && (argc == 7 || argc == 8)) {
        return cpu(d, damage_event, argc - 2, argv + 2);
    }
    if (command == "changes" && (argc == 5 || argc == 6)) {
        return changes(d, damage_event, argc - 2, argv + 2);
    }
    if (command == "latency" && argc == 9) {
        return latency(d, damage_event, argv + 2);
    }
    std::fprintf(stderr,
                 "usage: x_probe first-picture CMD [ARG]...\n"
                 "       x_probe wait NAME SCREEN SECONDS\n"
                 "       x_probe cpu NAME SCREEN SECONDS PID XPID [FILE]\n"
                 "       x_probe changes NAME SCREEN SECONDS [FILE]\n"
                 "       x_probe latency NAME SCREEN COUNT X0,Y0,X1,Y1 STILL_MS ACTION ACTION\n");
    return 2;
}
