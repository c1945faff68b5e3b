// The face a player sees in a browser: a canvas showing the frame buffer,
// fed by the page's key events. The game's loops block and poll, so every
// wait yields to the browser (Asyncify) and ends early when a key arrives;
// the canvas is drawn at most once per animation frame, and only where the
// picture changed.
//
// A poll that finds no key waits until the game's next step falls due:
// before then the game could see nothing new but a key, and each wake-up of
// a page costs far more than the game's pass itself.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "keys.h"
#include "page.h"
#include "platform/device.h"

namespace platform {

namespace {

// A hidden page polls about once a second, which costs next to nothing and
// keeps the game's clock steps short when the player comes back.
const int HiddenWaitMs = 1000;
// Longest single wait while nothing is expected but a key.
const int KeyWaitMs = 1000;
// A game that finds its steps due on every pass still lets the page draw
// and take keys this often.
const double YieldEveryMs = 50;
const char* const ResultsFile = "Results.txt";

// Sleeps up to ms, or until page_wake. page_wake is called from the key
// handler, itself compiled code: resuming through a promise lets the game go
// on only after that handler has returned.
EM_ASYNC_JS(void, page_wait, (int ms), {
    await new Promise(function(resume) {
        const timer = setTimeout(finish, ms);
        function finish() {
            clearTimeout(timer);
            Module.brixelWake = null;
            resume();
        }
        Module.brixelWake = finish;
    });
});

EM_JS(void, page_wake, (), {
    if (Module.brixelWake) {
        Module.brixelWake();
    }
});

class WebHost : public Host {
public:
    WebHost()
        : rgba(ScreenWidth * ScreenHeight, 0xFF000000u),
          started_ms(emscripten_get_now()),
          start_hundredths(local_hundredths_now()),
          last_yield_ms(0),
          hidden(false),
          is_open(false),
          saved_size(0) {
        for (int i = 0; i < PaletteSize; i++) {
            const uint32_t rgb = Palette[i];
            colours[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
        }
    }

    ~WebHost() override { close(); }

    bool open(std::string* error) override {
        if (!page_ready()) {
            *error = "the page has no canvas to draw on";
            return false;
        }
        std::string problem;
        prepare_files(&problem);
        if (!problem.empty()) {
            page_say(problem.c_str());
        }
        note_results_saved();
        page_attach(rgba.data());
        EmscriptenVisibilityChangeEvent visibility;
        if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) {
            hidden = visibility.hidden != 0;
        }
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, on_key);
        emscripten_set_visibilitychange_callback(this, 0, on_visibility);
        is_open = true;
        return true;
    }

    void close() override {
        if (!is_open) {
            return;
        }
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
        emscripten_set_visibilitychange_callback(nullptr, 0, nullptr);
        page_ended();
        is_open = false;
    }

    void poll_until(long long due) override {
        show_changes();
        if (!device().keys.empty()) {
            return;
        }
        const double left = (due - start_hundredths) * 10.0 - now_ms();
        if (hidden) {
            wait_ms(HiddenWaitMs);
        } else if (left > 0) {
            wait_ms(static_cast<int>(std::ceil(left)));
        } else if (now_ms() - last_yield_ms >= YieldEveryMs) {
            wait_ms(0);
        }
    }

    void wait_for_key() override {
        while (device().keys.empty()) {
            show_changes();
            wait_ms(KeyWaitMs);
        }
    }

    void pause(unsigned milliseconds) override {
        const double end = now_ms() + milliseconds;
        for (;;) {
            show_changes();
            const double left = end - now_ms();
            if (left <= 0) {
                break;
            }
            wait_ms(static_cast<int>(std::min(left + 1, static_cast<double>(KeyWaitMs))));
        }
    }

    long long clock_hundredths() override { return start_hundredths + static_cast<long long>(now_ms() / 10); }

    // There is no console in a page: end of input.
    int console_getch() override { return -1; }

    // Saves the files in the browser's storage and waits for that. A browser
    // that refuses storage has been told so in the page; the records stay in
    // the page's own folder, can be downloaded and go with the next save that
    // works, so the game goes on.
    bool persist_files(std::string* error) override {
        if (save_files(saved_size, error)) {
            note_results_saved();
        }
        return true;
    }

private:
    double now_ms() const { return emscripten_get_now() - started_ms; }

    void wait_ms(int ms) {
        page_wait(ms);
        last_yield_ms = now_ms();
    }

    // Converts what changed to the canvas's colours; the page shows it at
    // its next frame.
    void show_changes() {
        device().screen.take_changes(&changes);
        const uint8_t* src = device().screen.pixels();
        for (const Area& a : changes) {
            for (int y = a.y0; y <= a.y1; y++) {
                const uint8_t* from = src + y * ScreenWidth;
                uint32_t* to = rgba.data() + y * ScreenWidth;
                for (int x = a.x0; x <= a.x1; x++) {
                    to[x] = colours[from[x]];
                }
            }
            page_changed(a.x0, a.y0, a.x1, a.y1);
        }
    }

    void note_results_saved() {
        struct stat st;
        if (stat(ResultsFile, &st) == 0) {
            saved_size = st.st_size;
        } else {
            saved_size = 0;
        }
    }

    static EM_BOOL on_key(int, const EmscriptenKeyboardEvent* event, void* user) {
        WebHost* host = static_cast<WebHost*>(user);
        WebKeyEvent press;
        press.key = event->key;
        press.code = event->code;
        press.ctrl = event->ctrlKey != 0;
        press.alt = event->altKey != 0;
        press.meta = event->metaKey != 0;
        KeyBytesOut out;
        const KeyAction action = translate_web_key(press, &out);
        if (action == KeyToggleFullscreen) {
            if (!event->repeat) {
                page_toggle_fullscreen();
            }
        } else if (action == KeyBytes && host->is_open) {
            for (int i = 0; i < out.count; i++) {
                device().keys.push(out.bytes[i]);
            }
            page_wake();
        }
        return browser_keeps_key(press, action) ? EM_FALSE : EM_TRUE;
    }

    static EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void* user) {
        WebHost* host = static_cast<WebHost*>(user);
        host->hidden = event->hidden != 0;
        page_wake();
        return EM_FALSE;
    }

    std::vector<uint32_t> rgba;  // the picture in the canvas's byte order
    std::vector<Area> changes;
    uint32_t colours[PaletteSize];
    double started_ms;
    long long start_hundredths;
    double last_yield_ms;
    bool hidden;
    bool is_open;
    long long saved_size;
};

}  // namespace

Host* create_window_host() { return new WebHost(); }

}  // namespace platform
