/*
 * Turns pad buttons and stick movements into key bytes. A stick reading becomes reports for two
 * directions, which take the same path as buttons: a change of maps is noticed first, a report
 * that changes nothing is dropped, and a running pause may swallow the press. What is left is
 * looked up in the map for the pad's place, queued as bytes and, where the map says so, handed to
 * the key repeat.
 */
#include "pads.h"

#include "device.h"

namespace platform {

namespace {

// Far enough to be meant, and a little less to let go.
const int StickPress = 16000;
const int StickRelease = 12000;

}  // namespace

PadPlayers::PadPlayers(KeyRepeat* r, Pause* p) : repeat(r), pause(p), generation(-1) {}

PadPlayers::Pad* PadPlayers::find(int pad) {
    for (Pad& p : pads) {
        if (p.id == pad) {
            return &p;
        }
    }
    return nullptr;
}

void PadPlayers::connected(int pad, int fixed_place) {
    if (find(pad) != nullptr) {
        return;
    }
    Pad p;
    p.id = pad;
    p.fixed = fixed_place >= 0;
    p.place = p.fixed ? fixed_place : 0;
    // Counts up until a pass finds no unfixed pad on the place: with 0 and 2 taken, the first pass
    // moves on to 1 and the second stops there. A fixed pad skips the loop.
    for (bool taken = !p.fixed; taken; p.place += taken ? 1 : 0) {
        taken = false;
        for (const Pad& other : pads) {
            taken = taken || (!other.fixed && other.place == p.place);
        }
    }
    for (bool& h : p.held)
        h = false;
    for (int i = 0; i < 4; i++)
        p.dpad[i] = p.stick[i] = false;
    pads.push_back(p);
}

void PadPlayers::removed(int pad) {
    for (size_t i = 0; i < pads.size(); i++) {
        if (pads[i].id == pad) {
            // Must come before the erase: control() ignores an id it can't find, so a later
            // release could not stop the repeat.
            for (int c = 0; c < PadControlCount; c++) {
                repeat->release(source(pad, static_cast<PadControl>(c)));
            }
            pads.erase(pads.begin() + static_cast<long>(i));
            return;
        }
    }
}

void PadPlayers::clear() {
    while (!pads.empty()) {
        removed(pads.front().id);
    }
}

const PadMap* PadPlayers::map_for(int place) const {
    const PadMaps& maps = device().pads;
    if (!maps.two_sides) {
        return &maps.side[0];
    }
    // A third pad on a two-sided map types nothing, though its buttons still end a pause, which
    // control() asks first.
    return place < 2 ? &maps.side[place] : nullptr;
}

void PadPlayers::follow_maps() {
    if (generation == device().pads.generation) {
        return;
    }
    generation = device().pads.generation;
    for (Pad& p : pads) {
        // The held flags stay set, so a control must go up before its next press counts.
        for (int c = 0; c < PadControlCount; c++) {
            repeat->release(source(p.id, static_cast<PadControl>(c)));
        }
    }
}

void PadPlayers::control(int pad, PadControl c, bool down, long long now_us, bool stick) {
    follow_maps();
    Pad* p = find(pad);
    if (p == nullptr || c < 0 || c >= PadControlCount) {
        return;
    }
    if (c <= PadRight) {
        (stick ? p->stick : p->dpad)[c] = down;
        down = p->stick[c] || p->dpad[c];
    }
    if (down == p->held[c]) {
        return;
    }
    // Recorded before the pause and the map are asked, so a swallowed press stays swallowed until
    // the control is released.
    p->held[c] = down;
    if (!down) {
        repeat->release(source(pad, c));
        return;
    }
    // Comes before the Start check, so Start pressed during a pause ends it instead of starting it
    // again.
    if (pause != nullptr && pause->take(stick ? PausePadStick : PausePadButton)) {
        return;
    }
    const PadMap* map = map_for(p->place);
    if (map == nullptr) {
        return;
    }
    if (c == PadStart && map->start_pauses) {
        if (pause != nullptr) {
            pause->start();
        }
        return;
    }
    if (map->bytes[c].empty()) {
        return;
    }
    for (char b : map->bytes[c]) {
        device().keys.push(static_cast<unsigned char>(b));
    }
    if (map->repeats[c]) {
        repeat->press(source(pad, c), map->bytes[c], now_us);
    }
}

void PadPlayers::stick(int pad, PadControl minus, PadControl plus, int value, long long now_us) {
    const int held = -StickRelease > value ? -1 : (value > StickRelease ? 1 : 0);
    const int pressed = -StickPress > value ? -1 : (value > StickPress ? 1 : 0);
    // At 17000 plus goes down; back at 13000 held is 1 but pressed is 0, so nothing is reported;
    // at 11000 both are 0 and both directions let go.
    if (pressed != 0 || held == 0) {
        control(pad, minus, pressed < 0, now_us, true);
        control(pad, plus, pressed > 0, now_us, true);
    }
}

}  // namespace platform
