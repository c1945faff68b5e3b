// The face a player sees in a browser: canvases showing the frame buffer,
// fed by the page's keys, taps, its on-screen controls and the browser's
// pads. The game's loops block and poll, so every wait yields to the
// browser (Asyncify) and ends early when a key arrives; the picture is
// painted and drawn at most once per animation frame, and only where it
// changed.
//
// A poll that finds no key waits until the game's next step falls due:
// before then the game could see nothing new but a key, and each wake-up of
// a page costs far more than the game's pass itself.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "audio.h"
#include "input.h"
#include "link.h"
#include "page.h"
#include "picture.h"
#include "platform/device.h"
#include "platform/pause.h"
#include "platform/sound.h"
#include "replays.h"

namespace platform {

namespace {

// Longest single wait while nothing is expected but a key.
const int KeyWaitMs = 1000;
// A game that finds its steps due on every pass still lets the page draw
// and take keys this often.
const double YieldEveryMs = 50;

// Sleeps up to ms (a negative ms: with no timer at all), or until
// page_wake. page_wake is called from the key handler, itself compiled code:
// resuming through a promise lets the game go on only after that handler has
// returned.
EM_ASYNC_JS(void, page_wait, (int ms), {
    await new Promise(function(resume) {
        const timer = ms >= 0 ? setTimeout(finish, ms) : null;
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

class WebHost;
// The open face, for the page's calls.
WebHost* shown = nullptr;

class WebHost : public Host, public PauseFace {
public:
    WebHost()
        : started_ms(emscripten_get_now()),
          start_hundredths(local_hundredths_now()),
          last_yield_ms(0),
          is_open(false),
          caps_lock(false),
          pad_generation(-1),
          sides(0),
          frame_asked(false),
          by_touch(false) {}

    ~WebHost() override { close(); }

    bool open(std::string* error) override {
        if (!page_ready()) {
            *error = "the page has no canvas to draw on";
            return false;
        }
        make_room_in_page();
        std::string problem;
        prepare_files(&problem);
        if (!problem.empty()) {
            page_say(problem.c_str());
        }
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, on_key);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, on_key_up);
        is_open = true;
        shown = this;
        frame_asked = false;
        page_opened();
        follow_settings();
        sound_changed();
        return true;
    }

    void close() override {
        if (!is_open) {
            return;
        }
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
        audio.stop();
        page_ended();
        is_open = false;
        shown = nullptr;
    }

    void poll_until(long long due) override {
        ask_frame();
        if (!device().keys.empty()) {
            return;
        }
        const double left = (due - start_hundredths) * 10.0 - now_ms();
        if (left > 0) {
            wait_for_input(static_cast<int>(std::ceil(left)));
        } else if (now_ms() - last_yield_ms >= YieldEveryMs) {
            wait_for_input(0);
        } else {
            take_input();
        }
    }

    void wait_for_key() override {
        while (device().keys.empty()) {
            ask_frame();
            wait_for_input(KeyWaitMs);
        }
    }

    void pause(unsigned milliseconds) override {
        const double end = now_ms() + milliseconds;
        for (;;) {
            ask_frame();
            const double left = end - now_ms();
            if (left <= 0) {
                break;
            }
            wait_for_input(static_cast<int>(std::min(left + 1, static_cast<double>(KeyWaitMs))));
        }
    }

    long long clock_hundredths() override { return start_hundredths + static_cast<long long>(now_ms() / 10); }

    // There is no console in a page: end of input.
    int console_getch() override { return -1; }

    // Saves the files in the browser's storage and waits for that, the
    // picture shown first: the storage may take its time. A browser that
    // refuses storage has been told so in the page; the records stay in the
    // page, played again too, can be downloaded and go with the next save
    // that works, so the game goes on.
    bool persist_files(std::string* error) override {
        ask_frame();
        save_files(error);
        return true;
    }

    void settings_changed(const Settings& was) override {
        (void)was;
        follow_settings();
    }

    // The page's Sound box: sound follows at once, within the player's
    // click, as the browser lets audio start only then; the setting is
    // remembered as the game next takes input, since the storage cannot be
    // waited for inside the page's handler.
    void sound_asked(bool on) {
        set_sound(on);
        sound_to_remember = on ? 1 : 0;
        page_wake();
    }

    // The page's Sound toggle shows what the game has.
    void sound_changed() override {
        const bool on = device().sound.on;
        if (on) {
            audio.start();
        } else {
            audio.stop();
        }
        page_sound(on);
    }

    void play_sound(SoundEvent event) override { audio.play(event); }

    // A phone shakes briefly as a piece comes to rest, and once for each row
    // cleared, the last of four rows longer.
    void feel_sound(SoundEvent event) override {
        if (event == SoundLock) {
            const int tap[] = {12};
            page_vibrate(tap, 1);
            return;
        }
        if (event < SoundRows1 || event > SoundRows4) {
            return;
        }
        const int rows = event - SoundRows1 + 1;
        int pattern[2 * 4];
        int count = 0;
        for (int i = 0; i < rows; i++) {
            if (i > 0) {
                pattern[count++] = 60;
            }
            pattern[count++] = rows == 4 && i == 3 ? 120 : 40;
        }
        page_vibrate(pattern, count);
    }

    // The page lays itself out around the screen's parts.
    void screen_changed() override { page_screen(device().screen_parts); }

    void notes_changed() override { show_notes(); }

    ServerLink* connect(const LinkAddress& address, const std::string& ca_file, std::string* why) override {
        // The browser trusts whom it trusts.
        (void)ca_file;
        (void)why;
        return create_browser_link(address);
    }
    std::string remembered_server() override { return page_remembered_server(); }
    void remember_server(const std::string& address) override { page_remember_server(address.c_str()); }
    void room_shown(const std::string& server, const std::string& code) override {
        page_room(server.c_str(), code.c_str());
    }

    // A replay's Space holds it as the page's pause does.
    void hold() override {
        input.start_pause();
        input.hold(this);
    }

    std::string replay_folder() override { return web_replay_folder(); }
    // The page says what its storage refused and keeps the replay itself.
    bool persist_replay(const std::string& path, std::string* error) override {
        (void)error;
        store_replay(path);
        return true;
    }

    // What the page reports.
    void use_views(int count) { picture.use_views(count); }
    // A view painted whole shows the frame buffer as it is now: what changed
    // since the last frame is taken first, or a pixel drawn and drawn back
    // meanwhile would be missed by the next.
    void fit(int view, const Area& part, int width, int height, int ratio) {
        show_changes();
        picture.fit(view, part, width, height, ratio);
    }
    // The page is in its animation frame: what changed since the last is
    // painted and drawn now.
    void frame() {
        frame_asked = false;
        show_changes();
    }
    void set_by_touch(bool on) {
        by_touch = on;
        show_notes();
    }
    WebInput& keys_and_pads() { return input; }
    void set_caps_lock(bool on) {
        caps_lock = on;
        show_notes();
    }

    long long now_us() const { return static_cast<long long>(now_ms() * 1000); }

private:
    double now_ms() const { return emscripten_get_now() - started_ms; }

    // Waits up to ms for a key or a control, no longer than until the next
    // repeat of a held one, then takes what came.
    void wait_for_input(int ms) {
        const long long due = input.next_due_us();
        if (due >= 0) {
            ms = std::max(0, std::min(ms, static_cast<int>((due - now_us() + 999) / 1000)));
        }
        page_wait(ms);
        last_yield_ms = now_ms();
        take_input();
    }

    // Held keys and controls that fell due repeat; a key, a pad's Start or
    // the page may have started the pause.
    void take_input() {
        leave_if_asked();
        input.emit_due(now_us());
        follow_sides();
        if (sound_to_remember >= 0) {
            Settings now = device().settings;
            now.sound = sound_to_remember != 0;
            sound_to_remember = -1;
            std::string note;
            change_settings(now, &note);
        }
        input.hold(this);
    }

    void follow_settings() {
        const Settings& s = device().settings;
        input.set_repeat_timing(repeat_timing(s, device().desktop_repeat));
        page_vibration(s.vibration);
    }

    // A screen whose pads play two sides gets two sets of controls.
    void follow_sides() {
        const PadMaps& maps = device().pads;
        if (maps.generation == pad_generation) {
            return;
        }
        pad_generation = maps.generation;
        const int now = maps.two_sides ? 2 : 1;
        if (now != sides) {
            sides = now;
            page_sides(sides);
        }
    }

    // The pause in the page (pause.h): the note over the picture, and the
    // page's title and its words for those who cannot see it.
    void show_pause() override {
        ask_frame();
        show_notes();
    }

    // Only a press can end the pause and each press wakes the wait, so a
    // paused page sets no timer at all.
    void wait_in_pause() override {
        page_wait(-1);
        leave_if_asked();
        ask_frame();
    }

    // A replay picked in the page takes this game's place.
    void leave_if_asked() {
        if (page_asks_to_leave()) {
            close();
            std::exit(0);
        }
    }

    // The notes over the picture follow the pause, Caps Lock, the game
    // online and the words for touch.
    void show_notes() {
        NoteState state;
        state.paused = input.paused();
        state.caps_lock = caps_lock;
        state.caps_lock_note = caps_lock ? caps_lock_note(device().settings) : "";
        state.by_touch = by_touch;
        state.results = device().results_note;
        state.online = device().online_note;
        if (state != shown_notes) {
            shown_notes = state;
            show_changes();
            picture.set_notes(state);
            page_paused(state.paused, state.by_touch);
        }
    }

    // Once the frame buffer changed, the page asks for the changes at its
    // next animation frame.
    void ask_frame() {
        if (!frame_asked && device().screen.drawn()) {
            frame_asked = true;
            page_ask_frame();
        }
    }

    // Paints what changed into the canvases' pictures; the page draws them.
    void show_changes() {
        show_notes();  // the game may have set one since
        device().screen.take_changes(&changes);
        for (const Area& a : changes) {
            picture.show(a);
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
        const WebKeyResult result = host->input.key_down(press, event->repeat != 0, host->now_us());
        if (result.toggles_fullscreen) {
            page_toggle_fullscreen();
        }
        page_wake();
        return result.browser_keeps ? EM_FALSE : EM_TRUE;
    }

    static EM_BOOL on_key_up(int, const EmscriptenKeyboardEvent* event, void* user) {
        static_cast<WebHost*>(user)->input.key_up(event->code);
        return EM_FALSE;
    }

    double started_ms;
    long long start_hundredths;
    double last_yield_ms;
    std::vector<Area> changes;
    bool is_open;
    WebInput input;
    WebPicture picture;
    bool caps_lock;
    NoteState shown_notes;
    int pad_generation;
    int sides;
    bool frame_asked;
    bool by_touch;
    int sound_to_remember = -1;  // the Sound box's, until remembered
    WebAudio audio;
};

}  // namespace

Host* create_window_host() { return new WebHost(); }

}  // namespace platform

// What the page tells the game (page.html). Before the game opens and after
// it ends they do nothing. A press or a let-go may end a pause or queue key
// bytes, and the focus and the page's visibility may start one, so the game
// looks at once.
extern "C" {

// The whole picture on a stage of width x height device pixels.
EMSCRIPTEN_KEEPALIVE void brixel_fit(int width, int height, int ratio) {
    if (platform::WebHost* host = platform::shown) {
        host->use_views(1);
        host->fit(0, platform::NoArea, width, height, ratio);
    }
}

// Views of parts of the picture: count of them, then each one's part and
// size in device pixels (view 0 the player's own, with the notes).
EMSCRIPTEN_KEEPALIVE void brixel_views(int count) {
    if (platform::WebHost* host = platform::shown) {
        host->use_views(count);
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_fit_view(int view, int x0, int y0, int x1, int y1, int width, int height, int ratio) {
    if (platform::WebHost* host = platform::shown) {
        const platform::Area part = {x0, y0, x1, y1};
        host->fit(view, part, width, height, ratio);
    }
}

// The page's animation frame, asked for by page_ask_frame.
EMSCRIPTEN_KEEPALIVE void brixel_frame() {
    if (platform::WebHost* host = platform::shown) {
        host->frame();
    }
}

// The page is played by touch: its notes say tap.
EMSCRIPTEN_KEEPALIVE void brixel_by_touch(int on) {
    if (platform::WebHost* host = platform::shown) {
        host->set_by_touch(on != 0);
    }
}

// The page's own reason to pause, as the Pause key does (a back gesture).
EMSCRIPTEN_KEEPALIVE void brixel_pause() {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().start_pause();
        platform::page_wake();
    }
}

// The page gained (1) or lost (0) the focus: window's focus and blur.
EMSCRIPTEN_KEEPALIVE void brixel_focus(int focused) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().focus_changed(focused != 0);
        platform::page_wake();
    }
}

// The page was shown (1) or hidden (0): each visibilitychange, and once as
// the game opens (a page opened behind another tab).
EMSCRIPTEN_KEEPALIVE void brixel_visible(int visible) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().visibility_changed(visible != 0);
        platform::page_wake();
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_caps_lock(int on) {
    if (platform::WebHost* host = platform::shown) {
        host->set_caps_lock(on != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_set_sound(int on) {
    if (platform::WebHost* host = platform::shown) {
        host->sound_asked(on != 0);
    }
}

// A tap or click at picture pixel (x, y); (-1, -1) off the picture.
EMSCRIPTEN_KEEPALIVE void brixel_tap(int x, int y) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().tap(x, y, host->now_us());
        platform::page_wake();
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_key_button(int usage) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().button_key(usage);
        platform::page_wake();
    }
}

// The page's "Play a friend online", or its link to a room: the menu goes
// to the game online as soon as it looks.
EMSCRIPTEN_KEEPALIVE void brixel_online(const char* server, const char* code) {
    platform::ask_online(server, code);
    platform::page_wake();
}

EMSCRIPTEN_KEEPALIVE void brixel_touch_sets(int count) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().show_touch_sets(count);
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_touch(int set, int control, int down) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().touch(set, control, down != 0, host->now_us());
        platform::page_wake();
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_pad_present(int index, int present) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().pad_present(index, present != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_pad_button(int index, int button, int down) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().pad_button(index, button, down != 0, host->now_us());
        platform::page_wake();
    }
}

EMSCRIPTEN_KEEPALIVE void brixel_pad_axis(int index, int axis, double value) {
    if (platform::WebHost* host = platform::shown) {
        host->keys_and_pads().pad_axis(index, axis, value, host->now_us());
        platform::page_wake();
    }
}
}
