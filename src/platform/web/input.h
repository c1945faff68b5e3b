// Everything a player presses in a browser, turned into the game's key
// bytes as the window does it: keys (the browser's own repeats ignored, every
// held key repeating on its own), the page's on-screen controls (a virtual
// pad for each set drawn) and the browser's game pads, both through the
// shell's pad maps. Every press, and the page's focus and visibility, go to
// the platform's pause first (pause.h), as in the window.
//
// Needs no browser, so the desktop tests check it too.
#pragma once

#include <string>
#include <vector>

#include "keys.h"
#include "platform/key_repeat.h"
#include "platform/pads.h"
#include "platform/pause.h"
#include "platform/settings.h"
#include "platform/taps.h"

namespace platform {

// What a keydown does besides giving the game its bytes.
struct WebKeyResult {
    bool toggles_fullscreen;  // the page goes into or out of fullscreen
    bool browser_keeps;       // the browser still does what it does with the key
};

class WebInput {
public:
    // The page draws at most this many sets of controls, set s for side s.
    enum { TouchSets = 2 };

    WebInput();

    // A keydown; repeat is the browser's own repeat flag. The Pause key
    // starts the pause here.
    WebKeyResult key_down(const WebKeyEvent& press, bool repeat, long long now_us);
    void key_up(const char* code);

    // How many sets of on-screen controls the page shows (0 to TouchSets).
    void show_touch_sets(int count);
    // A control of set `set` went down or up; c is a PadControl.
    void touch(int set, int c, bool down, long long now_us);

    // A browser pad (by its index in navigator.getGamepads()) came or went,
    // a button of the standard layout went down or up, an axis moved (-1 to
    // 1).
    void pad_present(int index, bool present);
    void pad_button(int index, int button, bool down, long long now_us);
    void pad_axis(int index, int axis, double value, long long now_us);

    // A tap or click outside the controls, at picture pixel (x, y) or off
    // the picture (x, y < 0): the pause's, or the screen's (taps.h).
    void tap(int x, int y, long long now_us);
    // The page gained or lost the focus, or was shown or hidden.
    void focus_changed(bool focused) { halt.focus_changed(focused); }
    void visibility_changed(bool visible) { halt.visibility_changed(visible); }
    // A button of the page that stands for a key (its HID usage) was
    // clicked: the key's bytes, once, as for the key pressed and let go;
    // while paused it only ends the pause, as the key would.
    void button_key(int usage);

    // Held keys and controls give nothing more, and the next key, tap or
    // button ends the pause instead of reaching the game.
    void start_pause();
    bool paused() const { return halt.active(); }
    // Where the game waits: holds it there while paused (Pause::hold).
    void hold(PauseFace* face) { halt.hold(&repeat, face); }

    // How held keys and controls repeat (settings.h).
    void set_repeat_timing(const RepeatTiming& t) { repeat.set_timing(t.delay_ms, t.interval_ms); }

    // When the next repeat or a tap's second bytes are due (-1: none), and
    // queueing what is due.
    long long next_due_us() const;
    void emit_due(long long now_us);

private:
    int key_source(const char* code);

    KeyRepeat repeat;
    Pause halt;
    PadPlayers players;
    PictureTaps taps;
    int touch_sets;
    std::vector<std::string> other_codes;  // keys without a HID usage, as repeat sources
};

}  // namespace platform
