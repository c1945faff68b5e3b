// The face a player sees: an SDL2 window showing the frame buffer, scaled
// without blur, fed by the keyboard and refreshed at most 60 times a second,
// and only when something was drawn or the window needs repainting.
#include <SDL.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

#include "device.h"
#include "keymap.h"

namespace platform {

namespace {

volatile sig_atomic_t pending_signal = 0;

void on_signal(int sig) { pending_signal = sig; }

const long long FrameUs = 1000000 / 60;

long long local_hundredths_now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + tv.tv_usec / 10000;
}

class WindowHost : public Host {
public:
    WindowHost()
        : window(nullptr),
          renderer(nullptr),
          texture(nullptr),
          started(std::chrono::steady_clock::now()),
          start_hundredths(local_hundredths_now()),
          last_present_us(-FrameUs),
          dirty(true),
          fullscreen(false) {}

    ~WindowHost() override { close(); }

    bool open(std::string* error) override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (!init_video(error)) {
            return false;
        }
        int scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            scale = std::max(1, std::min(usable.w / ScreenWidth, usable.h / ScreenHeight));
        }
        window = SDL_CreateWindow("Brixel AI", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                                  ScreenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window == nullptr) {
            return fail(error);
        }
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (renderer == nullptr) {
            return fail(error);
        }
        SDL_RenderSetLogicalSize(renderer, ScreenWidth, ScreenHeight);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                    ScreenHeight);
        if (texture == nullptr) {
            return fail(error);
        }
        SDL_StartTextInput();
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        dirty = true;
        refresh(true);
        return true;
    }

    void close() override {
        if (window == nullptr && renderer == nullptr) {
            return;
        }
        SDL_StopTextInput();
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        SDL_Quit();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }

    void poll(int max_wait_ms) override {
        drain_events();
        refresh(false);
        if (!device().keys.empty() || max_wait_ms <= 0) {
            return;
        }
        wait_events(max_wait_ms);
    }

    void wait_for_key() override {
        while (device().keys.empty()) {
            wait_events(100);
        }
    }

    void pause(unsigned milliseconds) override {
        const long long end = now_us() + 1000LL * milliseconds;
        for (;;) {
            const long long left = end - now_us();
            if (left <= 0) {
                break;
            }
            wait_events(static_cast<int>(std::min(left / 1000 + 1, 100LL)));
        }
        drain_events();
        refresh(false);
    }

    long long clock_hundredths() override { return start_hundredths + now_us() / 10000; }

    int console_getch() override { return read_console_byte(); }

private:
    // SDL would quietly fall back to an invisible off-screen display; a game
    // without a screen must say so instead, unless that driver was asked for.
    static bool init_video(std::string* error) {
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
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
            SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
            if (SDL_Init(SDL_INIT_VIDEO) == 0) {
                return true;
            }
            if (first_reason.empty()) {
                first_reason = SDL_GetError();
            }
            SDL_Quit();
        }
        *error = first_reason.empty() ? "no display available" : first_reason;
        return false;
    }

    bool fail(std::string* error) {
        *error = SDL_GetError();
        close();
        SDL_Quit();
        return false;
    }

    long long now_us() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    }

    // Waits up to max_ms for a window event, but never past the moment a
    // pending frame is due.
    void wait_events(int max_ms) {
        check_signal();
        int wait = max_ms;
        if (dirty || device_changed()) {
            dirty = true;
            const long long due = last_present_us + FrameUs - now_us();
            wait = static_cast<int>(std::max(0LL, std::min<long long>(wait, due / 1000 + 1)));
        }
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, wait) != 0) {
            handle(ev);
        }
        drain_events();
        refresh(false);
    }

    bool device_changed() { return device().screen.take_changes(); }

    void drain_events() {
        check_signal();
        SDL_Event ev;
        while (SDL_PollEvent(&ev) != 0) {
            handle(ev);
        }
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                quit_now(0);
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_SHOWN) {
                    dirty = true;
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
        KeyPress press;
        press.usage = key.keysym.scancode;
        press.num_lock = (key.keysym.mod & KMOD_NUM) != 0;
        press.alt = (key.keysym.mod & KMOD_ALT) != 0;
        KeyBytesOut out;
        const KeyAction action = translate_key(press, &out);
        if (action == KeyToggleFullscreen) {
            if (key.repeat == 0) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                dirty = true;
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

    void refresh(bool force) {
        if (device_changed()) {
            dirty = true;
        }
        if (!dirty && !force) {
            return;
        }
        const long long now = now_us();
        if (!force && now - last_present_us < FrameUs) {
            return;
        }
        present();
        last_present_us = now;
        dirty = false;
    }

    void present() {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            const uint8_t* src = device().screen.pixels();
            for (int y = 0; y < ScreenHeight; y++) {
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
                for (int x = 0; x < ScreenWidth; x++) {
                    row[x] = 0xFF000000u | Palette[src[y * ScreenWidth + x]];
                }
            }
            SDL_UnlockTexture(texture);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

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
        close();
        std::exit(status);
    }

    static int read_console_byte() {
        unsigned char byte = 0;
        if (isatty(STDIN_FILENO)) {
            struct termios saved;
            if (tcgetattr(STDIN_FILENO, &saved) == 0) {
                struct termios raw = saved;
                raw.c_lflag &= ~(ICANON | ECHO);
                raw.c_cc[VMIN] = 1;
                raw.c_cc[VTIME] = 0;
                tcsetattr(STDIN_FILENO, TCSANOW, &raw);
                const ssize_t n = read(STDIN_FILENO, &byte, 1);
                tcsetattr(STDIN_FILENO, TCSANOW, &saved);
                return n == 1 ? byte : -1;
            }
        }
        return read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
    }

    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    std::chrono::steady_clock::time_point started;
    long long start_hundredths;
    long long last_present_us;
    bool dirty;
    bool fullscreen;
};

}  // namespace

Host* create_window_host() { return new WindowHost(); }

}  // namespace platform
