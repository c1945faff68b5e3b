/*
 * Queues key bytes on device().keys for keydowns and page buttons, and passes pads, on-screen
 * controls and taps to helpers. Browser pads and on-screen sets share one PadPlayers and differ
 * only by id: below 1000 is a browser index, 1000 and up a drawn set. The repeat and pause objects
 * are shared too, so a keydown passes the pause before its bytes are queued or set to repeat. Time
 * comes in only as now_us: the caller asks next_due_us when to come back and then calls emit_due.
 */
#include "input.h"

#include <string>

#include "platform/device.h"

namespace platform {

namespace {

// Pad ids: the browser's pads keep their index, the sets of on-screen
// controls come after.
const int TouchPadId = 1000;
// Keys without a HID usage repeat as sources after the usages' range.
const int OtherKeySource = 0x100;

// The browser's standard pad layout, button by button (-1: no use).
const int StandardButtons[] = {
    PadA, PadB, PadX, PadY, -1, -1, -1, -1, PadBack, PadStart, -1, -1, PadUp, PadDown, PadLeft, PadRight,
};

}  // namespace

// players keeps working on repeat and halt, which the class declares before it, so they are built
// first and destroyed last. Keep that order of the fields.
WebInput::WebInput() : players(&repeat, &halt), touch_sets(0) {}

// A code without a usage gets 0x100 plus its place in other_codes: the first such key is 256, the
// second 257. Entries stay for good, so key_up finds the same source that key_down pressed.
int WebInput::key_source(const char* code) {
    const int usage = usage_of_code(code);
    if (usage != 0) {
        return usage;
    }
    for (size_t i = 0; i < other_codes.size(); i++) {
        if (other_codes[i] == code) {
            return OtherKeySource + static_cast<int>(i);
        }
    }
    other_codes.push_back(code);
    return OtherKeySource + static_cast<int>(other_codes.size()) - 1;
}

WebKeyResult WebInput::key_down(const WebKeyEvent& press, bool browser_repeat, long long now_us) {
    KeyBytesOut out;
    const KeyAction action = translate_web_key(press, &out);
    const PauseKeyUse use = halt.key_down(action, browser_repeat, usage_of_code(press.code));
    WebKeyResult result;
    result.toggles_fullscreen = use == KeyForFullscreen;
    // A key the pause takes stays the browser's; a repeat is the held
    // key's (a held arrow must not scroll).
    result.browser_keeps = browser_keeps_key(press, use == KeyForPause ? KeyNoBytes : action);
    // The browser repeats only the last key held; ours repeats them all.
    if (use == KeyRepeated || use == KeyForPause) {
        return result;
    }
    const int source = key_source(press.code);
    // The same key may have been repeating from an earlier press, so its source is let go when
    // this press gives the game no bytes.
    if (use != KeyForGame || action != KeyBytes) {
        repeat.release(source);
        return result;
    }
    // Built from the count, so a zero byte inside a key's sequence is kept.
    const std::string bytes(reinterpret_cast<const char*>(out.bytes), out.count);
    for (char c : bytes) {
        device().keys.push(static_cast<unsigned char>(c));
    }
    repeat.press(source, bytes, now_us);
    return result;
}

void WebInput::key_up(const char* code) { repeat.release(key_source(code)); }

void WebInput::show_touch_sets(int count) {
    // Goes through all sets, not just the shown ones, so a smaller count also removes: with 1, id
    // 1000 is connected for side 0 and id 1001 removed.
    for (int set = 0; set < TouchSets; set++) {
        if (set < count) {
            players.connected(TouchPadId + set, set);
        } else {
            players.removed(TouchPadId + set);
        }
    }
    touch_sets = count;
}

void WebInput::touch(int set, int c, bool down, long long now_us) {
    if (set < 0 || set >= touch_sets || c < 0 || c >= PadControlCount) {
        return;
    }
    players.control(TouchPadId + set, static_cast<PadControl>(c), down, now_us);
}

void WebInput::pad_present(int index, bool present) {
    if (index < 0 || index >= TouchPadId) {
        return;
    }
    if (present) {
        players.connected(index);
    } else {
        players.removed(index);
    }
}

void WebInput::pad_button(int index, int button, bool down, long long now_us) {
    const int count = static_cast<int>(sizeof(StandardButtons) / sizeof(StandardButtons[0]));
    // The bounds are tested before the table is read. Button 12 gives PadUp; 4 to 7, 10 and 11 are
    // -1 and are dropped.
    if (index < 0 || index >= TouchPadId || button < 0 || button >= count || StandardButtons[button] < 0) {
        return;
    }
    players.control(index, static_cast<PadControl>(StandardButtons[button]), down, now_us);
}

void WebInput::pad_axis(int index, int axis, double value, long long now_us) {
    if (index < 0 || index >= TouchPadId || axis < 0 || axis > 1) {
        return;
    }
    // Out-of-range values are held to the ends, so scaled stays within -32767 to 32767; 0.5 gives
    // 16383.
    const double clamped = value < -1 ? -1 : (value > 1 ? 1 : value);
    const int scaled = static_cast<int>(clamped * 32767);
    if (axis == 0) {
        players.stick(index, PadLeft, PadRight, scaled, now_us);
    } else {
        players.stick(index, PadUp, PadDown, scaled, now_us);
    }
}

void WebInput::tap(int x, int y, long long now_us) { taps.tap(x, y, &halt, now_us); }

long long WebInput::next_due_us() const {
    const long long a = repeat.next_due_us(), b = taps.next_due_us();
    // A negative time means nothing is due, so it must not win as the smaller one: -1 and 500 give
    // 500, and two negatives still give a negative.
    if (a < 0 || b < 0) {
        return a < 0 ? b : a;
    }
    return a < b ? a : b;
}

void WebInput::button_key(int usage) {
    KeyStroke stroke = {};
    stroke.usage = usage;
    KeyBytesOut out;
    // The pause is asked first, so a click it takes queues nothing. The bytes bypass repeat, as a
    // click has no release to end it.
    if (halt.take(PauseKey) || translate_key(stroke, &out) != KeyBytes) {
        return;
    }
    for (int i = 0; i < out.count; i++) {
        device().keys.push(out.bytes[i]);
    }
}

void WebInput::start_pause() {
    repeat.release_all();
    halt.start();
}

void WebInput::emit_due(long long now_us) {
    players.follow_maps();
    repeat.emit_due(now_us);
    taps.emit_due(halt, now_us);
}

}  // namespace platform
