// The face a player sees: an SDL2 window showing the frame buffer, scaled
// without blur with 4:3 kept, fed by the keyboard and refreshed at most 60
// times a second, and only when something was drawn or the window needs
// repainting.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console.h"
#include "device.h"
#include "keymap.h"

namespace platform {

namespace {

// Written by the handler and read by check_signal(); volatile sig_atomic_t is the type a handler
// may write to.
volatile sig_atomic_t pending_signal = 0;

// Only notes the signal: SDL and Xlib calls are not allowed inside a handler, so check_signal()
// does the closing later from wait_events().
void on_signal(int sig) { pending_signal = sig; }

const long long FrameUs = 1000000 / 60;
const long long PumpEveryUs = 8000;

// Local time since midnight in hundredths of a second: 13:05:07.25 gives ((13 * 60 + 5) * 60 + 7)
// * 100 + 25 = 4710725.
long long local_hundredths_now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + tv.tv_usec / 10000;
}

// Area bounds are inclusive, hence the - 1: the last column is 639 and the last row 479.
Area whole_screen() {
    Area a;
    a.x0 = 0;
    a.y0 = 0;
    a.x1 = ScreenWidth - 1;
    a.y1 = ScreenHeight - 1;
    return a;
}

// Grows into to the smallest rectangle holding both, which may take in unchanged pixels between
// them.
void add_area(Area* into, const Area& a) {
    into->x0 = std::min(into->x0, a.x0);
    into->y0 = std::min(into->y0, a.y0);
    into->x1 = std::max(into->x1, a.x1);
    into->y1 = std::max(into->y1, a.y1);
}

// A GL that rasterises on the CPU is no acceleration: the window surface,
// updated only where the picture changed, costs far less.
bool is_software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // The prefix also matches the OpenGL ES renderers. Any other renderer counts as hardware here,
    // as does one whose name cannot be asked.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    typedef const unsigned char* (*GetString)(unsigned int);
    GetString get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) {
        return false;
    }
    const unsigned GlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(get_string(GlRenderer));
    if (name == nullptr) {
        return false;
    }
    return std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
           std::strstr(name, "Software Rasterizer") != nullptr || std::strstr(name, "swrast") != nullptr;
}

// poll(), wait_for_key() and pause() all go through wait_events(), which acts on signals, gathers
// screen changes, handles window events and draws a frame that is due. Nothing runs in the
// background, so the window stays alive only while the game keeps calling one of them.
class WindowHost : public Host {
public:
    WindowHost()
        : window(nullptr),
          renderer(nullptr),
          texture(nullptr),
          screen_copy(nullptr),
          started(std::chrono::steady_clock::now()),
          start_hundredths(local_hundredths_now()),
          last_present_us(-FrameUs),
          last_pump_us(-PumpEveryUs),
          display_fd(-1),
          pending(true),
          pending_area(whole_screen()),
          repaint_all(true),
          fullscreen(false) {}

    ~WindowHost() override { close(); }

    bool open(std::string* error) override {
        // SDL reads this while it starts, so it must be set before init_video(); otherwise SDL
        // would put its own handlers on SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (!init_video(error)) {
            return false;
        }
        int scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            // The largest whole multiple that fits the desktop: 1920 x 1080 usable gives min(3, 2)
            // = 2, a 1280 x 960 window. A smaller desktop still gets 1.
            scale = std::max(1, std::min(usable.w / ScreenWidth, usable.h / ScreenHeight));
        }
        // From the moment the window shows, Ctrl+C and SIGTERM close it.
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        window = SDL_CreateWindow("Brixel AI", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                                  ScreenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window == nullptr) {
            return fail(error);
        }
        // start_drawing() has already cleaned up through fail() when it returns false.
        if (!start_drawing(error)) {
            return false;
        }
        SDL_StartTextInput();
        find_display_connection();
        pending = true;
        pending_area = whole_screen();
        repaint_all = true;
        // Forced, so the first picture does not wait for a frame interval.
        refresh(true);
        return true;
    }

    // Does nothing without a window, so the destructor may follow an earlier close(). What belongs
    // to the window goes before it, and SDL itself last.
    void close() override {
        if (window == nullptr) {
            return;
        }
        SDL_StopTextInput();
        if (texture != nullptr)
            SDL_DestroyTexture(texture);
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        if (screen_copy != nullptr)
            SDL_FreeSurface(screen_copy);
        SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        screen_copy = nullptr;
        window = nullptr;
        SDL_Quit();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }

    // With keys already queued it does not wait, yet events are still handled and a due frame is
    // still drawn.
    void poll(int max_wait_ms) override { wait_events(device().keys.empty() ? max_wait_ms : 0); }

    // Waits in slices of at most 100 ms, so that a signal is noticed even when no event arrives.
    void wait_for_key() override {
        while (device().keys.empty()) {
            wait_events(100);
        }
    }

    // Keys pressed meanwhile are queued and do not end the pause. The wait is rounded up: with 400
    // microseconds left it is 1 ms, where 0 would spin.
    void pause(unsigned milliseconds) override {
        const long long end = now_us() + 1000LL * milliseconds;
        for (;;) {
            const long long left = end - now_us();
            if (left <= 0) {
                break;
            }
            wait_events(static_cast<int>(std::min(left / 1000 + 1, 100LL)));
        }
    }

    // The wall clock is read once, at construction, and the steady clock adds the time since.
    // Setting the system clock therefore causes no jump, and after midnight the value runs on past
    // 8640000 instead of returning to 0.
    long long clock_hundredths() override { return start_hundredths + now_us() / 10000; }

    int console_getch() override { return platform::read_console_byte(); }

private:
    // SDL would quietly fall back to an invisible off-screen display; a game
    // without a screen must say so instead, unless that driver was asked for.
    static bool init_video(std::string* error) {
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        // A driver named in the environment is the sole one tried; its failure is final.
        if (asked != nullptr && asked[0] != 0) {
            if (SDL_Init(SDL_INIT_VIDEO) != 0) {
                *error = SDL_GetError();
                return false;
            }
            return true;
        }
        std::string first_reason;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
            const std::string name = SDL_GetVideoDriver(i);
            if (name == "offscreen" || name == "dummy" || name == "evdev") {
                continue;
            }
            // The hint chooses the driver for the next SDL_Init, so each one is tried by itself.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
            if (SDL_Init(SDL_INIT_VIDEO) == 0) {
                return true;
            }
            // Must be read before SDL_Quit(), and just the first is kept, so later drivers do not
            // hide why the preferred one failed.
            if (first_reason.empty()) {
                first_reason = SDL_GetError();
            }
            SDL_Quit();
        }
        *error = first_reason.empty() ? "no display available" : first_reason;
        return false;
    }

    // An accelerated renderer when there is one; otherwise SDL's software
    // window surface.
    bool start_drawing(std::string* error) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        // Leaving renderer null is what selects the window surface, here and in refresh().
        if (renderer != nullptr && is_software_gl(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (renderer != nullptr) {
            // SDL now scales and centres the picture itself, keeping 4:3, so present_renderer()
            // needs no rectangles.
            SDL_RenderSetLogicalSize(renderer, ScreenWidth, ScreenHeight);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                        ScreenHeight);
            if (texture == nullptr) {
                return fail(error);
            }
            return true;
        }
        // Left to itself SDL would back the surface with a GL texture again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        screen_copy = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        // Asked for here so that a missing surface makes open() fail, rather than leaving a blank
        // window later.
        if (screen_copy == nullptr || SDL_GetWindowSurface(window) == nullptr) {
            return fail(error);
        }
        return true;
    }

    // The message is copied first because the clean-up may replace SDL's error. Without a window
    // close() would return at once, so SDL and the signal handlers are reset here instead.
    bool fail(std::string* error) {
        *error = SDL_GetError();
        if (window != nullptr) {
            close();
        } else {
            SDL_Quit();
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
        }
        return false;
    }

    // Leaves -1 on other display systems, which makes wait_events() wait through SDL. The version
    // must be filled in first, since SDL checks it before answering.
    void find_display_connection() {
        display_fd = -1;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            display_fd = ConnectionNumber(info.info.x11.display);
        }
    }

    // Microseconds since construction. The frame and pump times are all on this scale, so they can
    // be subtracted from one another.
    long long now_us() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    }

    // Handles waiting window events, first waiting up to max_ms for one, but
    // never past the moment a pending frame is due. The game polls about a
    // thousand times a second, so on X11 the wait is a plain poll() of the
    // display connection and SDL's event pump runs only when something came
    // in, after drawing, or every few milliseconds for events that arrive
    // another way (an input method).
    void wait_events(int max_ms) {
        check_signal();
        // Done before the wait is worked out, so that something just drawn can shorten it.
        collect_changes();
        int wait = max_ms;
        if (pending) {
            // Rounded up so the wait does not end just short of the frame: last shown at 100000
            // and now 110000 leaves 6666, so 7 ms. An overdue frame gives 0.
            const long long due = last_present_us + FrameUs - now_us();
            wait = static_cast<int>(std::max(0LL, std::min<long long>(wait, due / 1000 + 1)));
        }
        if (display_fd < 0) {
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, wait) != 0) {
                handle(ev);
                // The wait hands over a single event; the others it brought in are taken here.
                handle_queued();
            }
        } else {
            // When a pump is due there is no wait at all, so this may return before max_ms is
            // over; callers that need the full time loop.
            bool pump = now_us() - last_pump_us >= PumpEveryUs;
            if (!pump) {
                struct pollfd p;
                p.fd = display_fd;
                p.events = POLLIN;
                p.revents = 0;
                // A timeout gives 0 and an interrupting signal -1. Neither pumps, and the signal
                // is acted on by the next call's check_signal().
                pump = ::poll(&p, 1, wait) > 0;
            }
            if (pump) {
                SDL_PumpEvents();
                last_pump_us = now_us();
                handle_queued();
            }
        }
        refresh(false);
    }

    void handle_queued() {
        SDL_Event ev;
        // Takes events off the queue without pumping, which SDL_PollEvent would do; the callers
        // have pumped already.
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            handle(ev);
        }
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                // Ends the process; control does not come back here.
                quit_now(0);
                break;
            case SDL_WINDOWEVENT:
                // After any of these the window's old contents can be lost or of the wrong size,
                // so a partial update would not do.
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_SHOWN) {
                    request_repaint();
                }
                break;
            case SDL_KEYDOWN:
                on_key(ev.key);
                break;
            case SDL_TEXTINPUT:
                on_text(ev.text.text);
                break;
            default:
                break;
        }
    }

    void on_key(const SDL_KeyboardEvent& key) {
        KeyStroke stroke;
        // The scancode names the key's position whatever the layout, and SDL numbers scancodes by
        // USB keyboard usage.
        stroke.usage = key.keysym.scancode;
        stroke.num_lock = (key.keysym.mod & KMOD_NUM) != 0;
        stroke.alt = (key.keysym.mod & KMOD_ALT) != 0;
        KeyBytesOut out;
        const KeyAction action = translate_key(stroke, &out);
        if (action == KeyToggleFullscreen) {
            // A held key sends repeats, which would flip the window back and forth; they are
            // dropped without queuing anything.
            if (key.repeat == 0) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                request_repaint();
            }
            return;
        }
        for (int i = 0; i < out.count; i++) {
            device().keys.push(out.bytes[i]);
        }
    }

    void on_text(const char* text) {
        unsigned char bytes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        const int n = translate_text(text, bytes, static_cast<int>(sizeof(bytes)));
        for (int i = 0; i < n; i++) {
            device().keys.push(bytes[i]);
        }
    }

    // repaint_all is needed besides the full area because it also blackens the bars around the
    // picture.
    void request_repaint() {
        pending = true;
        repaint_all = true;
        pending_area = whole_screen();
    }

    void collect_changes() {
        Area changed;
        if (!device().screen.take_changes(&changed)) {
            return;
        }
        // Changes add up until a frame is shown: (10,10)-(20,20) and (300,5)-(310,8) become
        // (10,5)-(310,20). With nothing pending, the old area has been shown already and is
        // replaced.
        if (pending) {
            add_area(&pending_area, changed);
        } else {
            pending_area = changed;
        }
        pending = true;
    }

    // force skips the frame interval only; with nothing changed there is still no drawing.
    void refresh(bool force) {
        collect_changes();
        if (!pending) {
            return;
        }
        // Taken before drawing, so the time spent drawing counts towards the next interval.
        const long long now = now_us();
        if (!force && now - last_present_us < FrameUs) {
            return;
        }
        if (renderer != nullptr) {
            present_renderer();
        } else {
            present_surface();
        }
        last_present_us = now;
        // As now_us() is never negative, this makes the next wait_events() pump at once; poll()
        // would not report events that Xlib has already read.
        last_pump_us = -PumpEveryUs;  // drawing may have read events off the connection
        pending = false;
        repaint_all = false;
    }

    // Turns palette indexes, one byte a pixel, into opaque ARGB. pitch is in bytes, so the row is
    // found on a byte pointer before the cast.
    void copy_rows(void* pixels, int pitch, const Area& area) {
        const uint8_t* src = device().screen.pixels();
        for (int y = area.y0; y <= area.y1; y++) {
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = area.x0; x <= area.x1; x++) {
                row[x] = 0xFF000000u | Palette[src[y * ScreenWidth + x]];
            }
        }
    }

    void present_renderer() {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            // The whole picture every time: a locked streaming texture need not still hold its
            // earlier pixels.
            copy_rows(pixels, pitch, whole_screen());
            SDL_UnlockTexture(texture);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    // Scales only the changed area into the window surface and shows just
    // that part; a new window size repaints everything with black bars.
    void present_surface() {
        // Fetched anew for each frame, since resizing the window makes the earlier surface
        // invalid.
        SDL_Surface* target = SDL_GetWindowSurface(window);
        if (target == nullptr) {
            return;
        }
        if (target->w != shown_w || target->h != shown_h) {
            shown_w = target->w;
            shown_h = target->h;
            repaint_all = true;
        }
        Fit fit;
        // Full width first, then full height if that is too tall: 1920 x 1080 would need 1440
        // rows, so the picture becomes 1440 x 1080 with left = 240 and top = 0.
        fit.w = target->w;
        fit.h = target->w * 3 / 4;
        if (fit.h > target->h) {
            fit.h = target->h;
            fit.w = target->h * 4 / 3;
        }
        fit.left = (target->w - fit.w) / 2;
        fit.top = (target->h - fit.h) / 2;
        if (repaint_all) {
            SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        }
        const Area area = repaint_all ? whole_screen() : pending_area;
        SDL_Rect to;
        if (target->format->BytesPerPixel == 4) {
            to = scale_into(target, fit, area);
        } else {
            to = blit_whole(target, fit);
        }
        if (repaint_all) {
            // The bars were cleared too, so everything is shown. The branch below skips an empty
            // rectangle, which comes from a failed lock or from a small change in a shrunken
            // window.
            SDL_UpdateWindowSurface(window);
        } else if (to.w > 0 && to.h > 0) {
            SDL_UpdateWindowSurfaceRects(window, &to, 1);
        }
    }

    // Where the 640 x 480 picture lies in the window.
    struct Fit {
        int left, top, w, h;
    };

    // First window pixel whose source pixel is at or after `from`, with one
    // mapping for the whole window, so that partial updates meet without seams.
    static int first_shown(int from, int size, int source_size) {
        // Division rounded up, the counterpart of the rounding down in scale_into(). At width
        // 1000, source column 3 starts at (3000 + 639) / 640 = 5: pixel 5 reads column 3, pixel 4
        // still column 2.
        return (from * size + source_size - 1) / source_size;
    }

    SDL_Rect scale_into(SDL_Surface* target, const Fit& fit, const Area& area) {
        SDL_Rect to;
        to.x = fit.left + first_shown(area.x0, fit.w, ScreenWidth);
        to.y = fit.top + first_shown(area.y0, fit.h, ScreenHeight);
        // The end is where the next source column would start, so neighbouring areas share an edge
        // with no gap or overlap.
        to.w = fit.left + first_shown(area.x1 + 1, fit.w, ScreenWidth) - to.x;
        to.h = fit.top + first_shown(area.y1 + 1, fit.h, ScreenHeight) - to.y;
        // Mapped once per call rather than per pixel; the channel order depends on the surface's
        // format.
        uint32_t colours[PaletteSize];
        for (int i = 0; i < PaletteSize; i++) {
            colours[i] =
                SDL_MapRGB(target->format, (Palette[i] >> 16) & 0xFF, (Palette[i] >> 8) & 0xFF, Palette[i] & 0xFF);
        }
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
            // Zero width tells present_surface() that nothing was drawn.
            to.w = 0;
            return to;
        }
        const uint8_t* src = device().screen.pixels();
        for (int y = to.y; y < to.y + to.h; y++) {
            // The order matters: the division must round down to a whole source row before the row
            // is turned into an offset. At fit.h 960, row 5 gives 5 * 480 / 960 = 2, then 2 * 640
            // = 1280.
            const uint8_t* src_row = src + (y - fit.top) * ScreenHeight / fit.h * ScreenWidth;
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + y * target->pitch);
            for (int x = to.x; x < to.x + to.w; x++) {
                row[x] = colours[src_row[(x - fit.left) * ScreenWidth / fit.w]];
            }
        }
        if (SDL_MUSTLOCK(target)) {
            SDL_UnlockSurface(target);
        }
        return to;
    }

    // For a window surface of another depth: SDL converts the whole picture.
    SDL_Rect blit_whole(SDL_Surface* target, const Fit& fit) {
        // The whole picture is converted whatever changed, so the rectangle returned covers all of
        // it.
        copy_rows(screen_copy->pixels, screen_copy->pitch, whole_screen());
        SDL_Rect to;
        to.x = fit.left;
        to.y = fit.top;
        to.w = fit.w;
        to.h = fit.h;
        SDL_BlitScaled(screen_copy, nullptr, target, &to);
        return to;
    }

    // Closes the window in normal program flow, then raises the signal again with its default
    // action, so the parent process sees a death by signal. _Exit is the fallback should raise()
    // return: SIGINT, 2, gives 130.
    void check_signal() {
        const int sig = pending_signal;
        if (sig != 0) {
            close();
            std::signal(sig, SIG_DFL);
            std::raise(sig);
            std::_Exit(128 + sig);
        }
    }

    void quit_now(int status) {
        // Before exit, so the window is gone and SDL shut down when the exit handlers run.
        close();
        std::exit(status);
    }

    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    SDL_Surface* screen_copy;  // the frame buffer in the window's colours
    // Zero point of now_us(), taken together with start_hundredths so that clock_hundredths() can
    // add the two.
    std::chrono::steady_clock::time_point started;
    long long start_hundredths;
    long long last_present_us;
    long long last_pump_us;
    int display_fd;
    bool pending;  // something to show at the next frame
    // Meaningful only while pending is true.
    Area pending_area;
    bool repaint_all;
    bool fullscreen;
    // Zero matches no real surface, so the first present_surface() repaints everything.
    int shown_w = 0;
    int shown_h = 0;
};

}  // namespace

// Opens nothing yet; the window appears with open(). The object comes from new and is the caller's
// to delete.
Host* create_window_host() { return new WindowHost(); }

}  // namespace platform
