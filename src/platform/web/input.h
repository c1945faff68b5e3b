// Everything a player presses in a browser, turned into the game's key
// bytes as the window does it: keys (the browser's own repeats ignored, every
// held key repeating on its own), the page's on-screen controls (a virtual
// pad for each set drawn) and the browser's game pads, both through the
// shell's pad maps. Every press goes to the platform's pause first
// (pause.h), as in the window.
//
// Needs no browser, so the desktop tests check it too.
#pragma once

#include <string>
#include <vector>

#include "keys.h"
#include "platform/key_repeat.h"
#include "platform/pads.h"
#include "platform/pause.h"

namespace platform {

class WebInput {
public:
    // The page draws at most this many sets of controls, set s for side s.
    enum { TouchSets = 2 };

    WebInput();

    // A keydown; repeat is the browser's own repeat flag. Returns what the
    // key is for (the host toggles fullscreen and pauses).
    KeyAction key_down(const WebKeyEvent& press, bool repeat, long long now_us);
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

    // Something was pressed: a tap or click anywhere outside the controls.
    void tap();
    // A button of the page that stands for a key (its HID usage) was
    // clicked: the key's bytes, once, as for the key pressed and let go;
    // while paused it only ends the pause, as the key would.
    void button_key(int usage);

    // Held keys and controls give nothing more, and the next key, tap or
    // button ends the pause instead of reaching the game.
    void start_pause();
    bool paused() const { return halt.active(); }
    // True once after a pad's Start asked for a pause in a game.
    bool take_pause_request() { return players.take_pause_request(); }

    // When the next repeat is due (-1: none), and queueing what is due.
    long long next_due_us() const { return repeat.next_due_us(); }
    void emit_due(long long now_us);

private:
    int key_source(const char* code);

    KeyRepeat repeat;
    Pause halt;
    PadPlayers players;
    int touch_sets;
    std::vector<std::string> other_codes;  // keys without a HID usage, as repeat sources
};

}  // namespace platform
