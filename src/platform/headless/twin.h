// The headless twin of the game window, for tests.
//
// While a twin exists it is the platform's face: initgraph opens it, the game
// draws into the same frame buffer the window shows, key bytes come from a
// script and the clock is simulated. A kbhit that finds no key waiting moves
// the clock on to when the game said its next step falls due, or to the next
// scripted key, as the window's wait does, so a session runs
// deterministically and as fast as the machine allows.
//
// The twin pauses as the faces do (pause.h): a pad's Start in a game, the
// Pause key or the focus going start the pause, which holds the program in
// its wait, the clock running on, until the next scripted key or pad
// button, which the game never sees.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/key_repeat.h"
#include "platform/pads.h"
#include "platform/pause.h"
#include "platform/taps.h"

namespace platform {

class HeadlessTwin : public Host, public PauseFace {
public:
    HeadlessTwin();
    ~HeadlessTwin() override;

    // The local time of day the simulated clock shows now.
    void set_time_of_day(int hour, int minute, int second, int hundredths);
    // Simulated milliseconds since the twin was made.
    long long now_ms() const { return now_us / 1000; }
    void advance_ms(long long milliseconds);

    // Script: each step is due after_ms of simulated time after the previous
    // step was delivered (the first: after the twin was made). Due bytes
    // reach the key queue at the next poll, wait or pause; each step of bytes
    // is one press, which a pause takes instead.
    void keys(const std::string& bytes, long long after_ms = 0);
    void key(int byte, long long after_ms = 0);
    // Runs fn when due, in place of delivering bytes: a test's look at the
    // screen at a chosen moment.
    void call(std::function<void()> fn, long long after_ms = 0);
    // Game pads: one comes, one goes, a control goes down (and repeats as
    // the window's would while held) or up, or is tapped: down and up at
    // once.
    void pad_connect(int pad, long long after_ms = 0);
    void pad_remove(int pad, long long after_ms = 0);
    void pad_down(int pad, PadControl c, long long after_ms = 0);
    void pad_up(int pad, PadControl c, long long after_ms = 0);
    void pad_taps(int pad, const std::vector<PadControl>& taps, long long after_ms = 0);
    // A tap on the picture at screen pixel (x, y), as a page takes one;
    // (-1, -1) is a tap off the picture.
    void tap(int x, int y, long long after_ms = 0);
    // The Pause key goes down; the window loses or gains the focus.
    void pause_key(long long after_ms = 0);
    void focus(bool focused, long long after_ms = 0);
    bool paused() const { return halt.active(); }
    // How often the pause began and ended as the faces show it.
    int pauses_shown() const { return pause_shows; }
    bool script_done() const { return steps.empty(); }
    // True once the program waited for keys after the script ran out; it was
    // then given 'q' bytes until it ended.
    bool ran_dry() const { return dry_deliveries > 0; }

    // Makes the next initgraph fail with this reason.
    void fail_graphics(const std::string& reason);
    // Bytes the text console yields when graphics could not start; after
    // them, end of input.
    void console_input(const std::string& bytes) { console = bytes; }
    int console_reads() const { return console_read_count; }

    // What a face would show, pass by pass: with keep_passes set, every
    // poll, key wait and pause notes the simulated time and the rectangles
    // of the screen that changed since the one before.
    struct Pass {
        long long us;
        std::vector<Area> changes;
    };
    void keep_passes(bool keep) { keeping = keep; }
    const std::vector<Pass>& passes() const { return log; }

    // The tunes played, at the simulated milliseconds they started, and
    // whether a face would have its sound device open now.
    struct SoundPlayed {
        long long ms;
        SoundEvent event;
    };
    const std::vector<SoundPlayed>& sounds() const { return played; }
    // The events a face that shakes the device would have felt.
    const std::vector<SoundPlayed>& felt() const { return felt_events; }
    // Each screen the game said showed, in order.
    const std::vector<ScreenParts>& screens() const { return screens_shown; }
    bool sound_open() const { return sound_device_open; }
    // What the picture was at the end of each hundredth: whenever the clock
    // moves on, the hundredth it leaves and a hash of the whole picture, one
    // entry for each picture that differs from the one before. Not together
    // with keep_passes (both take the screen's changes).
    struct Picture {
        long long hundredth;
        uint64_t hash;
        bool operator==(const Picture& o) const { return hundredth == o.hundredth && hash == o.hash; }
    };
    void keep_pictures(bool keep);
    const std::vector<Picture>& pictures() const { return picture_log; }

    // Finished games are kept as replays in this folder ("" for none, as at
    // first).
    void keep_replays_in(const std::string& folder) { replays = folder; }

    // Connections to room servers (link.h) are made by this, a test's own
    // stand-in for the network; without it the twin has none. The last
    // server played on is kept here.
    void connect_with(std::function<ServerLink*(const LinkAddress&)> make) { make_link = make; }
    ServerLink* connect(const LinkAddress& address, const std::string& ca_file, std::string* why) override;
    std::string remembered_server() override { return last_server; }
    void remember_server(const std::string& address) override { last_server = address; }

    bool graphics_open() const;
    int pixel(int x, int y) const;
    bool save_png(const std::string& path) const;

    bool open(std::string* error) override;
    void close() override;
    void poll_until(long long due) override;
    void wait_for_key() override;
    void pause(unsigned milliseconds) override;
    long long clock_hundredths() override;
    int console_getch() override;
    void sound_changed() override;
    void play_sound(SoundEvent event) override;
    void feel_sound(SoundEvent event) override;
    void screen_changed() override;
    void show_pause() override;
    void wait_in_pause() override;
    // The pause: until the next key, which it takes.
    void hold() override;
    std::string replay_folder() override { return replays; }

private:
    struct Step {
        long long after_us;
        std::string bytes;
        std::function<void()> fn;
    };
    void deliver_due();
    void deliver_steps();
    void idle_until(long long until_us);
    void run_dry();
    void note_pass();
    void move_clock(long long us);
    void note_picture();

    long long now_us;
    long long clock_base_hundredths;
    long long last_delivery_us;
    long long dry_since_us;
    int dry_deliveries;
    std::deque<Step> steps;
    std::string failure;
    bool failing;
    KeyRepeat repeat;
    Pause halt;
    PadPlayers pads;
    PictureTaps taps;
    int pause_shows;
    std::string console;
    int console_read_count;
    bool keeping;
    std::vector<Pass> log;
    long long polls_at_this_moment;
    bool sound_device_open;
    std::vector<SoundPlayed> played;
    std::vector<SoundPlayed> felt_events;
    std::vector<ScreenParts> screens_shown;
    bool keeping_pictures;
    std::vector<uint64_t> row_hashes;
    std::vector<Picture> picture_log;
    std::string replays;
    std::function<ServerLink*(const LinkAddress&)> make_link;
    std::string last_server;
};

// Writes palette-index pixels (640 x 480) as an RGB PNG.
bool write_png(const std::string& path, const uint8_t* pixels, int width, int height);

}  // namespace platform
