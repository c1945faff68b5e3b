// The face a player sees: an SDL2 window showing the frame buffer, fed by the
// keyboard and refreshed at most 60 times a second, and only where something
// changed or the window needs repainting.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "audio.h"
#include "keys.h"
#include "pads.h"
#include "platform/console.h"
#include "platform/device.h"
#include "platform/pause.h"
#include "platform/picture_scale.h"
#include "platform/records.h"
#include "platform/replay.h"
#include "platform/settings_file.h"
#include "screen.h"
#include "video.h"
#include "websocket.h"

namespace platform {

namespace {

volatile sig_atomic_t pending_signal = 0;
// Written by the signal handler so that a wait on the display ends at once.
int signal_pipe[2] = {-1, -1};

void on_signal(int sig) {
    pending_signal = sig;
    if (signal_pipe[1] >= 0) {
        const char byte = 0;
        const ssize_t ignored = write(signal_pipe[1], &byte, 1);
        (void)ignored;
    }
}

const long long FrameUs = 1000000 / 60;
// SDL reads pads, and learns of pads plugged in, only as it pumps its
// events: often while a pad is connected, about once a second while none is.
const long long PadPumpEveryUs = 8000;
const long long PadLookEveryUs = 1000000;
// An input method may deliver a key's text after the key, another way than
// the display connection (IBus over D-Bus): pumps follow a key closely.
const long long KeyFollowUs = 100000;
const long long KeyFollowEveryUs = 4000;
// Longest single wait for a key: the wait ends on a key anyway.
const long long KeyWaitUs = 60LL * 1000000;
const long long LinkLookEveryUs = 10000;

class WindowHost : public Host, public PauseFace {
public:
    WindowHost()
        : window(nullptr),
          started(std::chrono::steady_clock::now()),
          start_hundredths(local_hundredths_now()),
          last_present_us(-FrameUs),
          last_pump_us(-PadLookEveryUs),
          follow_keys_until_us(-1),
          display_fd(-1),
          repaint_all(true),
          fullscreen(false),
          fullscreen_wanted(false),
          caps_lock_changed(true),
          keys(&repeat, &halt),
          players(&repeat, &halt),
          pads(&players) {
        windowed.x = windowed.y = 0;
        windowed.w = ScreenWidth;
        windowed.h = ScreenHeight;
    }

    ~WindowHost() override { close(); }

    bool open(std::string* error) override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Left to itself SDL would back the window surface with a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!init_video(error)) {
            return false;
        }
        const WindowSettings& settings = device().window;
        const int scale = scale_to_open(settings.scale);
        // From the moment the window shows, Ctrl+C and SIGTERM close it.
        if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
            signal_pipe[0] = signal_pipe[1] = -1;
        }
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        fullscreen = settings.fullscreen;
        fullscreen_wanted = fullscreen;
        const Uint32 flags =
            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window = SDL_CreateWindow(GameTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                                  ScreenHeight * scale, flags);
        if (window == nullptr) {
            return fail(error);
        }
        SDL_SetWindowMinimumSize(window, ScreenWidth / 2, ScreenHeight / 2);
        icon_changed();
        if (!screen.start(window, error)) {
            close();
            return false;
        }
        // A placement of ours made before SDL has seen the new window's
        // events is undone by it.
        SDL_PumpEvents();
        if (fullscreen) {
            const SDL_Rect whole = display_bounds();
            windowed.x = whole.x + (whole.w - ScreenWidth * scale) / 2;
            windowed.y = whole.y + (whole.h - ScreenHeight * scale) / 2;
            windowed.w = ScreenWidth * scale;
            windowed.h = ScreenHeight * scale;
            place_without_window_manager(window, true, windowed);
        }
        RepeatTiming desktop = device().desktop_repeat;
        if (desktop_key_repeat(window, &desktop.delay_ms, &desktop.interval_ms)) {
            device().desktop_repeat = desktop;
        }
        follow_repeat();
        repeat.release_all();
        SDL_StartTextInput();
        pads_open = false;
        display_fd = display_connection(window);
        caps_lock_changed = true;
        show_notes();
        sound_changed();
        // The first frame is the game's first picture, shown as soon as it
        // is drawn: a black frame first would hold it back a frame's time.
        request_repaint();
        return true;
    }

    void close() override {
        if (window == nullptr) {
            return;
        }
        SDL_StopTextInput();
        audio.stop();
        pads.close();
        screen.stop();
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        close_signal_pipe();
    }

    void poll_until(long long due) override { wait_events((due - start_hundredths) * 10000, true); }

    void wait_for_key() override {
        while (device().keys.empty()) {
            wait_events(now_us() + KeyWaitUs, true);
        }
    }

    void pause(unsigned milliseconds) override { wait_events(now_us() + 1000LL * milliseconds, false); }

    long long clock_hundredths() override { return start_hundredths + now_us() / 10000; }

    int console_getch() override { return platform::read_console_byte(); }

    // The settings screen changed them, or F11 did (then fullscreen is
    // already as they say).
    void settings_changed(const Settings& was) override {
        const Settings& now = device().settings;
        follow_repeat();
        if (window == nullptr) {
            return;
        }
        if (now.fullscreen != was.fullscreen) {
            fullscreen_wanted = now.fullscreen;
        }
        if (now.scale != was.scale && !fullscreen) {
            const int scale = scale_to_open(now.scale);
            const SDL_Rect whole = display_bounds();
            windowed.w = ScreenWidth * scale;
            windowed.h = ScreenHeight * scale;
            windowed.x = whole.x + (whole.w - windowed.w) / 2;
            windowed.y = whole.y + (whole.h - windowed.h) / 2;
            SDL_SetWindowSize(window, windowed.w, windowed.h);
            SDL_SetWindowPosition(window, windowed.x, windowed.y);
            request_repaint();
        }
    }
    void notes_changed() override { show_notes(); }
    void hold() override {
        halt.start();
        halt.hold(&repeat, this);
    }

    std::string replay_folder() override { return desktop_replay_folder(); }

    ServerLink* connect(const LinkAddress& address, const std::string& ca_file, std::string* why) override {
        (void)why;
        return create_websocket_link(address, ca_file);
    }
    std::string remembered_server() override { return desktop_remembered_server(); }
    void remember_server(const std::string& address) override { desktop_remember_server(address); }

    void icon_changed() override {
        const WindowSettings& settings = device().window;
        if (window == nullptr || settings.icon.empty()) {
            return;
        }
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(settings.icon.data()),
                                                               settings.icon_width, settings.icon_height, 32,
                                                               settings.icon_width * 4, SDL_PIXELFORMAT_RGBA8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }

    void sound_changed() override {
        if (device().sound.on) {
            audio.start();
        } else {
            audio.stop();
        }
    }

    void play_sound(SoundEvent event) override { audio.play(event); }

private:
    static bool link_news() {
        ServerLink* link = device().link;
        return link != nullptr && link->take_news();
    }

    bool fail(std::string* error) {
        *error = SDL_GetError();
        if (window != nullptr) {
            close();
        } else {
            SDL_Quit();
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            close_signal_pipe();
        }
        return false;
    }

    static void close_signal_pipe() {
        for (int& fd : signal_pipe) {
            const int was = fd;
            fd = -1;
            if (was >= 0) {
                ::close(was);
            }
        }
    }

    // A scale asked for that the desktop cannot hold would open a window
    // partly off the screen: the largest that fits instead, said once.
    static int scale_to_open(int asked) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            usable.w = usable.h = 0;
        }
        device().window.largest_scale = usable.w > 0 ? opening_scale(ScaleMost, usable.w, usable.h) : 0;
        const int scale = opening_scale(asked, usable.w, usable.h);
        if (asked > 0 && scale < asked) {
            std::fprintf(stderr, "brixel-ai: scale %d is larger than the desktop's %d x %d; opening at scale %d\n",
                         asked, usable.w, usable.h, scale);
        }
        return scale;
    }

    long long now_us() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    }

    // Handles window events until the time deadline_us (of now_us) or, when
    // ends_on_key, until a key byte waits, and shows frames as they fall due
    // meanwhile. It wakes only for those, for the display's input, for key
    // repeats and for SDL's pad look-ups; it gathers events at least once.
    // What the game drew is shown on the way in, so that a frame shows the
    // pass just made; a frame that falls due shortly before the wait ends
    // anyway waits for that (a game stepping every hundredth then shows
    // every other step, at one wake-up a step).
    void wait_events(long long deadline_us, bool ends_on_key) {
        bool news = false;
        for (;;) {
            check_signal();
            show_notes();  // the game may have set one since
            refresh();
            const long long now = now_us();
            const bool over = now >= deadline_us || (ends_on_key && !device().keys.empty());
            long long wait = over ? 0 : deadline_us - now;
            const long long frame_due = last_present_us + FrameUs;
            if (frame_waiting() && deadline_us > frame_due + FrameUs / 2) {
                wait = std::min(wait, std::max(0LL, frame_due - now));
            }
            const long long repeat_due = repeat.next_due_us();
            if (repeat_due >= 0) {
                wait = std::max(0LL, std::min(wait, repeat_due - now));
            }
            gather_events(wait);
            news = link_news() || news;
            after_events();
            players.follow_maps();
            repeat.emit_due(now_us());
            // Finding pads takes about 20 ms (SDL reads its controller
            // database and looks at every input device): after the first
            // picture.
            if (!pads_open && last_present_us >= 0) {
                pads_open = true;
                pads.open();
            }
            if (over || now_us() >= deadline_us || (ends_on_key && (news || !device().keys.empty()))) {
                return;
            }
        }
    }

    // Waits up to wait_us for the display to send something, then handles
    // what came. SDL's event pump runs only when the display's connection has
    // something to read, when events wait already read, and when SDL must
    // look at pads or an input method.
    void gather_events(long long wait_us) {
        if (display_fd < 0) {
            SDL_Event ev;
            // Without the display's descriptor the link's cannot be watched
            // beside it: it is looked at often instead.
            if (device().link != nullptr) {
                wait_us = std::min(wait_us, LinkLookEveryUs);
            }
            if (SDL_WaitEventTimeout(&ev, static_cast<int>((wait_us + 999) / 1000)) != 0) {
                handle(ev);
                handle_queued();
            }
            return;
        }
        long long every = players.count() > 0 ? PadPumpEveryUs : PadLookEveryUs;
        if (now_us() < follow_keys_until_us) {
            every = std::min(every, KeyFollowEveryUs);
        }
        bool pump = now_us() - last_pump_us >= every || events_waiting();
        if (!pump) {
            const long long wait = std::max(0LL, std::min(wait_us, last_pump_us + every - now_us()));
            // A descriptor of -1 is left out by ppoll.
            struct pollfd p[3];
            p[0].fd = display_fd;
            p[1].fd = signal_pipe[0];
            p[2].fd = device().link != nullptr ? device().link->wake_fd() : -1;
            for (struct pollfd& each : p) {
                each.events = POLLIN;
                each.revents = 0;
            }
            struct timespec t;
            t.tv_sec = wait / 1000000;
            t.tv_nsec = wait % 1000000 * 1000;
            const int ready = ::ppoll(p, 3, &t, nullptr);
            if (ready > 0 && (p[1].revents & POLLIN) != 0) {
                char bytes[16];
                while (read(signal_pipe[0], bytes, sizeof(bytes)) > 0) {
                }
            }
            // Awake anyway, SDL looks at pads now rather than wake the
            // program for that a little later.
            pump = (ready > 0 && p[0].revents != 0) || now_us() - last_pump_us >= every / 2;
        }
        if (pump) {
            SDL_PumpEvents();
            last_pump_us = now_us();
            handle_queued();
        }
    }

    // Events the descriptor no longer tells of: those any round trip to the
    // display (drawing, the Caps Lock query, a fullscreen toggle) read off
    // the connection meanwhile, and those SDL queued itself (pads found).
    // Looked at here, just before the wait, so that no round trip has to
    // remember to ask for a pump.
    bool events_waiting() const {
        return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || display_events_waiting(window);
    }

    // A flood of events is looked through for signals between events, so
    // that it never keeps the window from ending.
    void handle_queued() {
        SDL_Event ev;
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            check_signal();
            handle(ev);
        }
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                quit_now(0);
                break;
            case SDL_WINDOWEVENT:
                if (needs_repaint(ev.window)) {
                    request_repaint();
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    halt.focus_changed(false);
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    halt.focus_changed(true);
                    caps_lock_changed = true;  // it may have changed in another window
                }
                break;
            case SDL_KEYDOWN:
                follow_keys_until_us = now_us() + KeyFollowUs;
                caps_lock_changed = true;
                if (keys.key_down(ev.key, now_us())) {
                    fullscreen_wanted = !fullscreen_wanted;
                }
                break;
            case SDL_KEYUP:
                caps_lock_changed = true;
                keys.key_up(ev.key);
                break;
            case SDL_TEXTINPUT:
                keys.text(ev.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
                halt.take(PauseTap);
                break;
            default:
                pads.handle(ev, now_us());
                break;
        }
    }

    // What the events just handled asked for: a fullscreen toggle is done
    // once for all the presses among them (only the last state matters: an
    // even number leaves the window as it was, and a flood of presses never
    // makes it wait inside SDL once per press), the notes follow, and a
    // pause holds everything here until it ends.
    void after_events() {
        follow_events();
        halt.hold(&repeat, this);
    }

    // The pause in the window (pause.h): the title says so, the note lies
    // over the picture, and while it lasts the window stays alive (it
    // repaints, closes, and goes fullscreen).
    void show_pause() override {
        SDL_SetWindowTitle(window, halt.active() ? PausedTitle : GameTitle);
        show_notes();
    }

    void wait_in_pause() override {
        check_signal();
        refresh();
        long long wait = KeyWaitUs;
        if (frame_waiting()) {
            wait = std::max(0LL, std::min(wait, last_present_us + FrameUs - now_us()));
        }
        gather_events(wait);
        follow_events();
    }

    void follow_events() {
        if (fullscreen_wanted != fullscreen) {
            toggle_fullscreen();
        }
        show_notes();
    }

    // Puts the notes for the pause, Caps Lock and a locked log over the
    // picture; one that goes repaints the whole window.
    void show_notes() {
        if (caps_lock_changed) {
            caps_lock_changed = false;
            caps_lock = caps_lock_on(window);
        }
        NoteState state;
        state.paused = halt.active();
        state.caps_lock = caps_lock;
        state.caps_lock_note = caps_lock ? caps_lock_note(device().settings) : "";
        state.log_locked = append_waits();
        state.results = device().results_note;
        state.online = device().online_note;
        if (state != shown_notes) {
            shown_notes = state;
            screen.set_notes(state);
            request_repaint();
        }
    }

    static bool needs_repaint(const SDL_WindowEvent& w) {
        return w.event == SDL_WINDOWEVENT_EXPOSED || w.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
               w.event == SDL_WINDOWEVENT_RESTORED || w.event == SDL_WINDOWEVENT_SHOWN;
    }

    void follow_repeat() {
        const RepeatTiming t = repeat_timing(device().settings, device().desktop_repeat);
        repeat.set_timing(t.delay_ms, t.interval_ms);
    }

    void toggle_fullscreen() {
        fullscreen = !fullscreen;
        remember_fullscreen(fullscreen);
        if (fullscreen) {
            remember_windowed_place();
        }
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        place_without_window_manager(window, fullscreen, windowed);
        request_repaint();
    }

    // Where to come back to from fullscreen. Toggled again soon after
    // leaving it, the window may still be as large as the screen (SDL has
    // not seen the change yet): the place before stands then.
    void remember_windowed_place() {
        SDL_Rect now;
        SDL_GetWindowPosition(window, &now.x, &now.y);
        SDL_GetWindowSize(window, &now.w, &now.h);
        const SDL_Rect whole = display_bounds();
        if (now.w < whole.w || now.h < whole.h) {
            windowed = now;
        }
    }

    SDL_Rect display_bounds() const {
        SDL_Rect r;
        r.x = 0;
        r.y = 0;
        r.w = ScreenWidth;
        r.h = ScreenHeight;
        SDL_GetDisplayBounds(0, &r);
        return r;
    }

    void request_repaint() { repaint_all = true; }

    bool frame_waiting() const { return repaint_all || device().screen.drawn(); }

    // Shows what changed, at most once a frame's time.
    void refresh() {
        if (!frame_waiting() || now_us() - last_present_us < FrameUs) {
            return;
        }
        device().screen.take_changes(&changes);
        if (repaint_all || !changes.empty()) {
            screen.present(changes, repaint_all);
            last_present_us = now_us();
        }
        repaint_all = false;
    }

    void check_signal() {
        const int sig = pending_signal;
        if (sig != 0) {
            close();
            end_if_append_waits(false);
            std::signal(sig, SIG_DFL);
            std::raise(sig);
            std::_Exit(128 + sig);
        }
    }

    void quit_now(int status) {
        close();
        end_if_append_waits(true);
        std::exit(status);
    }

    SDL_Window* window;
    WindowScreen screen;
    std::chrono::steady_clock::time_point started;
    long long start_hundredths;
    long long last_present_us;
    long long last_pump_us;
    long long follow_keys_until_us;
    int display_fd;
    bool repaint_all;
    std::vector<Area> changes;
    bool fullscreen;
    bool fullscreen_wanted;  // where the toggles handled so far leave it
    bool caps_lock = false;
    bool caps_lock_changed;  // a key or the focus went: look again
    NoteState shown_notes;
    KeyRepeat repeat;
    WindowKeys keys;
    Pause halt;  // the pause (pause.h); Host::pause() is the game's delay
    PadPlayers players;
    WindowPads pads;
    bool pads_open = false;
    WindowAudio audio;
    SDL_Rect windowed;  // where the window was before fullscreen
};

}  // namespace

Host* create_window_host() { return new WindowHost(); }

}  // namespace platform
