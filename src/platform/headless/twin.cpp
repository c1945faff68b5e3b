/*
 * Stands in for a window by playing a test's script of keys, calls, pads and taps against a
 * simulated clock. The program's own waits drive it: poll_until, wait_for_key and pause find the
 * next moment at which something falls due, move now_us there and deliver it, so no real time is
 * spent. Scripted bytes go through halt into the device's key queue, while other steps run as
 * functions that act on halt, pads or taps. When the script has run out, the program is fed 'q'
 * bytes until it ends or the test aborts.
 */
#include "twin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

// How long a script that has run out waits before it answers with 'q', and
// how many 'q' bytes it gives before the test is declared stuck.
static const long long DryTimeoutUs = 600LL * 1000 * 1000;
static const int DryLimit = 10000;
// Polls that find nothing to wait for in a row before the program is
// declared busy-looping.
static const long long MaxPollsAtOneMoment = 1000;

// The clock starts at noon, 12 x 360000 = 4320000 hundredths after midnight. A dry_since_us of -1
// means that the script is not being timed as run out.
HeadlessTwin::HeadlessTwin()
    : now_us(0),
      clock_base_hundredths(12LL * 360000),
      last_delivery_us(0),
      dry_since_us(-1),
      dry_deliveries(0),
      failing(false),
      pads(&repeat, &halt),
      pause_shows(0),
      console_read_count(0),
      keeping(false),
      polls_at_this_moment(0),
      sound_device_open(false),
      keeping_pictures(false) {
    reset_device();
    install_host(this);
}

HeadlessTwin::~HeadlessTwin() { reset_device(); }

ServerLink* HeadlessTwin::connect(const LinkAddress& address, const std::string& ca_file, std::string* why) {
    (void)ca_file;
    if (!make_link) {
        *why = "the headless twin has no network";
        return nullptr;
    }
    return make_link(address);
}

void HeadlessTwin::set_time_of_day(int hour, int minute, int second, int hundredths) {
    const long long wanted = ((hour * 60LL + minute) * 60 + second) * 100 + hundredths;
    // Only the base shifts, so scripted steps keep their moments. With now_us at 5000000 (500
    // hundredths) and 12:00:00.00 wanted, the base becomes 4320000 - 500 = 4319500.
    clock_base_hundredths = wanted - now_us / 10000;
}

void HeadlessTwin::advance_ms(long long milliseconds) {
    move_clock(now_us + milliseconds * 1000);
    // Steps only, without holding: a pause that one of them starts is held at the program's next
    // wait.
    deliver_steps();
}

void HeadlessTwin::move_clock(long long us) {
    if (us > now_us) {
        // Noted before the clock moves, so the picture is logged under the moment at which it was
        // drawn.
        note_picture();
    }
    now_us = us;
}

static uint64_t hash_bytes(const uint8_t* bytes, size_t n, uint64_t h) {
    for (size_t i = 0; i < n; i++) {
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    }
    return h;
}

static uint64_t hash_row(int y) {
    return hash_bytes(device().screen.pixels() + y * ScreenWidth, ScreenWidth, 0xCBF29CE484222325ull);
}

void HeadlessTwin::keep_pictures(bool keep) {
    keeping_pictures = keep;
    picture_log.clear();
    std::vector<Area> changes;
    // Taken only to empty the list: every row is hashed below, so note_picture need only look at
    // what changes from here on.
    device().screen.take_changes(&changes);
    row_hashes.resize(ScreenHeight);
    for (int y = 0; y < ScreenHeight; y++) {
        row_hashes[y] = hash_row(y);
    }
}

// Only the rows that changed are hashed again.
void HeadlessTwin::note_picture() {
    if (!keeping_pictures) {
        return;
    }
    std::vector<Area> changes;
    device().screen.take_changes(&changes);
    for (const Area& a : changes) {
        for (int y = a.y0; y <= a.y1; y++) {
            row_hashes[y] = hash_row(y);
        }
    }
    Picture p;
    p.hundredth = clock_hundredths();
    p.hash = hash_bytes(reinterpret_cast<const uint8_t*>(row_hashes.data()), row_hashes.size() * sizeof(uint64_t),
                        0xCBF29CE484222325ull);
    // The log keeps one picture for each hundredth, the last. Moments 12340000 and 12345000 us
    // both fall in the same hundredth, so the second replaces the first. The check after it then
    // compares with the picture before, so one that changed and changed back within a hundredth
    // leaves no entry.
    if (!picture_log.empty() && picture_log.back().hundredth == p.hundredth) {
        picture_log.pop_back();
    }
    if (picture_log.empty() || picture_log.back().hash != p.hash) {
        picture_log.push_back(p);
    }
}

// The delay runs from the moment the previous step fell due, not from this call: steps of 100 ms
// and then 50 ms fall due at 100 and 150.
void HeadlessTwin::keys(const std::string& bytes, long long after_ms) {
    Step step;
    step.after_us = after_ms * 1000;
    step.bytes = bytes;
    steps.push_back(step);
}

// The string is built with a length of one, so a zero byte can be scripted too.
void HeadlessTwin::key(int byte, long long after_ms) { keys(std::string(1, static_cast<char>(byte)), after_ms); }

void HeadlessTwin::call(std::function<void()> fn, long long after_ms) {
    Step step;
    step.after_us = after_ms * 1000;
    step.fn = fn;
    steps.push_back(step);
}

void HeadlessTwin::pause_key(long long after_ms) {
    call([this] { halt.key_down(KeyPause, false, hid::Pause); }, after_ms);
}

void HeadlessTwin::focus(bool focused, long long after_ms) {
    call([this, focused] { halt.focus_changed(focused); }, after_ms);
}

void HeadlessTwin::fail_graphics(const std::string& reason) {
    failing = true;
    failure = reason;
}

bool HeadlessTwin::graphics_open() const { return device().graphics_open; }

int HeadlessTwin::pixel(int x, int y) const { return device().screen.get(x, y); }

bool HeadlessTwin::save_png(const std::string& path) const {
    return write_png(path, device().screen.pixels(), ScreenWidth, ScreenHeight);
}

bool HeadlessTwin::open(std::string* error) {
    if (failing) {
        *error = failure;
        return false;
    }
    sound_device_open = device().sound.on;
    return true;
}

void HeadlessTwin::close() { sound_device_open = false; }

void HeadlessTwin::sound_changed() { sound_device_open = device().sound.on; }

// A tune with the device closed is a fault of the platform's.
void HeadlessTwin::play_sound(SoundEvent event) {
    if (!sound_device_open) {
        std::fprintf(stderr, "headless twin: a sound played with the sound device closed\n");
        std::abort();
    }
    SoundPlayed s;
    s.ms = now_ms();
    s.event = event;
    played.push_back(s);
}

void HeadlessTwin::feel_sound(SoundEvent event) {
    SoundPlayed s;
    s.ms = now_ms();
    s.event = event;
    felt_events.push_back(s);
}

void HeadlessTwin::screen_changed() { screens_shown.push_back(device().screen_parts); }

void HeadlessTwin::tap(int x, int y, long long after_ms) {
    call([this, x, y] { taps.tap(x, y, &halt, now_us); }, after_ms);
}

void HeadlessTwin::pad_connect(int pad, long long after_ms) {
    call([this, pad] { pads.connected(pad); }, after_ms);
}

void HeadlessTwin::pad_remove(int pad, long long after_ms) {
    call([this, pad] { pads.removed(pad); }, after_ms);
}

void HeadlessTwin::pad_down(int pad, PadControl c, long long after_ms) {
    call([this, pad, c] { pads.control(pad, c, true, now_us); }, after_ms);
}

void HeadlessTwin::pad_up(int pad, PadControl c, long long after_ms) {
    call([this, pad, c] { pads.control(pad, c, false, now_us); }, after_ms);
}

void HeadlessTwin::pad_taps(int pad, const std::vector<PadControl>& taps, long long after_ms) {
    call(
        [this, pad, taps] {
            // Each control goes down and up at the same moment of the clock, in the order given.
            for (PadControl c : taps) {
                pads.control(pad, c, true, now_us);
                pads.control(pad, c, false, now_us);
            }
        },
        after_ms);
}

// What fell due, and then, as the faces' waits do, the pause held.
void HeadlessTwin::deliver_due() {
    // Steps come first, since one of them may start the pause that is then held. wait_in_pause
    // calls deliver_steps rather than this method, so a held pause is not entered a second time
    // from within.
    deliver_steps();
    halt.hold(&repeat, this);
}

void HeadlessTwin::deliver_steps() {
    pads.follow_maps();
    repeat.emit_due(now_us);
    taps.emit_due(halt, now_us);
    while (!steps.empty() && now_us - last_delivery_us >= steps.front().after_us) {
        // Copied and removed before it runs, because its function may add steps to the same queue.
        Step step = steps.front();
        steps.pop_front();
        // Moves on by the step's own delay, not to now_us, so a jump of the clock does not shift
        // the script. With steps due at 100 and 150 ms and the clock jumping to 120, the second
        // still waits for 150.
        last_delivery_us += step.after_us;
        // halt is asked once for the whole string, so either all its bytes reach the queue or none
        // do.
        if (!step.bytes.empty() && halt.key_down(KeyBytes, false, 0) == KeyForGame) {
            for (size_t i = 0; i < step.bytes.size(); i++) {
                device().keys.push(static_cast<unsigned char>(step.bytes[i]));
            }
        }
        if (step.fn) {
            step.fn();
        }
    }
}

void HeadlessTwin::show_pause() { pause_shows++; }

// Paused, only the script goes on; one run out ends the pause with a key,
// as it ends the program.
void HeadlessTwin::wait_in_pause() {
    if (steps.empty()) {
        move_clock(now_us + DryTimeoutUs);
        dry_deliveries++;
        halt.key_down(KeyBytes, false, 0);
        return;
    }
    // A step already overdue must not turn the clock back, hence the larger of the two.
    move_clock(std::max(now_us, last_delivery_us + steps.front().after_us));
    deliver_steps();
}

void HeadlessTwin::run_dry() {
    dry_deliveries++;
    // Pauses ended by wait_in_pause are in this count too.
    if (dry_deliveries > DryLimit) {
        std::fprintf(stderr, "headless twin: the program never ended after its script ran out\n");
        std::abort();
    }
    device().keys.push('q');
}

void HeadlessTwin::note_pass() {
    if (!keeping) {
        return;
    }
    Pass pass;
    pass.us = now_us;
    device().screen.take_changes(&pass.changes);
    log.push_back(pass);
}

// As the window does: a key scripted before the due time ends the wait at
// its own moment. A program that polls on and on while the clock stands
// would use a whole core in a window.
void HeadlessTwin::poll_until(long long due) {
    note_pass();
    deliver_due();
    if (!device().keys.empty()) {
        return;
    }
    // due is a reading of clock_hundredths(); taking off the base gives the twin's own
    // microseconds. With a base of 4320000, a due of 4320050 becomes 500000. The checks below then
    // shorten the wait to the earliest step, key repeat or tap.
    long long until = (due - clock_base_hundredths) * 10000;
    if (!steps.empty()) {
        until = std::min(until, last_delivery_us + steps.front().after_us);
    }
    if (repeat.next_due_us() >= 0) {
        until = std::min(until, repeat.next_due_us());
    }
    if (taps.next_due_us() >= 0) {
        until = std::min(until, taps.next_due_us());
    }
    if (until <= now_us) {
        if (++polls_at_this_moment > MaxPollsAtOneMoment) {
            std::fprintf(stderr, "headless twin: the program polls without waiting\n");
            std::abort();
        }
        return;
    }
    // A poll that returns early because a key is waiting leaves the count as it was; only one with
    // time to wait clears it.
    polls_at_this_moment = 0;
    idle_until(until);
}

void HeadlessTwin::idle_until(long long until_us) {
    move_clock(until_us);
    deliver_due();
    if (!device().keys.empty() || !steps.empty()) {
        dry_since_us = -1;
        return;
    }
    // The first wait that ends with no key and no step left only notes the time. The 'q' comes
    // with the first such wait ending at least 600 simulated seconds later, and the timing then
    // starts afresh.
    if (dry_since_us < 0) {
        dry_since_us = now_us;
    } else if (now_us - dry_since_us >= DryTimeoutUs) {
        dry_since_us = -1;
        run_dry();
    }
}

void HeadlessTwin::wait_for_key() {
    note_pass();
    deliver_due();
    // A step may give no key, as a call or a focus change does, so the loop goes from one due
    // moment to the next until a byte is queued.
    while (device().keys.empty()) {
        long long due = steps.empty() ? -1 : last_delivery_us + steps.front().after_us;
        if (taps.next_due_us() >= 0 && (due < 0 || taps.next_due_us() < due)) {
            due = taps.next_due_us();
        }
        // With neither a step nor a tap to come, the clock jumps the whole timeout at once.
        if (due < 0) {
            move_clock(now_us + DryTimeoutUs);
            run_dry();
            return;
        }
        if (due > now_us) {
            move_clock(due);
        }
        deliver_due();
    }
}

void HeadlessTwin::hold() {
    halt.start();
    halt.hold(&repeat, this);
}

void HeadlessTwin::pause(unsigned milliseconds) {
    // Step through the pause so that keys pressed meanwhile are buffered at
    // their own moments.
    note_pass();
    const long long end = now_us + 1000LL * milliseconds;
    // A step due exactly at the end belongs to the pause: in 100 ms from 0, one at 100 is
    // delivered and one at 101 is left for the next wait.
    while (!steps.empty() && last_delivery_us + steps.front().after_us <= end) {
        const long long due = last_delivery_us + steps.front().after_us;
        if (due > now_us) {
            move_clock(due);
        }
        deliver_due();
    }
    move_clock(std::max(now_us, end));  // a pause may have held it past the end
}

// Part hundredths are dropped: 19999 us past the base reads as 1.
long long HeadlessTwin::clock_hundredths() { return clock_base_hundredths + now_us / 10000; }

int HeadlessTwin::console_getch() {
    console_read_count++;
    if (console.empty()) {
        return -1;
    }
    // The cast keeps bytes from 128 up positive, so byte 255 is not mistaken for the -1 that means
    // no input is left.
    const int byte = static_cast<unsigned char>(console[0]);
    console.erase(0, 1);
    return byte;
}

}  // namespace platform
