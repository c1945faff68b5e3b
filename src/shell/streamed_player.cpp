#include "shell/streamed_player.h"

#include <algorithm>

#include "shell/gamescreen.h"

using platform::StreamEvent;

// A new player at the game's start, on the game's own clock.
static CPlayer StartedPlayer(platform::OwnClock* clock, int start, int x, int y, bool shown) {
    clock->now = start;
    clock->due_set = false;
    clock->unseen = !shown;
    platform::enter_own_clock(clock);
    CPlayer p(x, y);
    platform::leave_own_clock();
    return p;
}

StreamedPlayer::StreamedPlayer(int start, int x, int y, bool shown)
    : start_of_day(start),
      clock(),
      game(StartedPlayer(&clock, start, x, y, shown)),
      next(0),
      last_event(0),
      whole(-1),
      now(0),
      // The first pass looks at once, as a game's does (replay.cpp).
      byte_read(true),
      due_set(false),
      due(0),
      ended(false) {}

static std::string When(int at) {
    return std::to_string(at / 100) + "." + std::to_string(at / 10 % 10) + std::to_string(at % 10) + " s";
}

bool StreamedPlayer::add(const StreamEvent& e, std::string* why) {
    const bool late = e.kind == StreamEvent::Late;
    if (e.at < last_event || (late && e.due < last_event)) {
        *why = "stream times go back at " + When(e.at);
        return false;
    }
    if (e.at <= whole) {
        *why = "an event at " + When(e.at) + " in a stream said whole through " + When(whole);
        return false;
    }
    if (e.at > platform::MaxStreamHundredths || e.due > platform::MaxStreamHundredths || e.at < 0 || e.due < 0 ||
        (e.kind == StreamEvent::Key && (e.byte < 0 || e.byte > 255))) {
        *why = "an event out of range";
        return false;
    }
    if (e.kind != StreamEvent::Key && e.kind != StreamEvent::Quiet && !late) {
        *why = "an event of no kind";
        return false;
    }
    events.push_back(e);
    last_event = e.at;
    // Times never go back: every event before this hundredth has come.
    whole = std::max(whole, e.at - 1);
    return true;
}

bool StreamedPlayer::whole_through(int at, std::string* why) {
    if (at < whole || at > platform::MaxStreamHundredths) {
        *why = "a stream said whole through " + When(at) + " after " + When(whole);
        return false;
    }
    whole = at;
    return true;
}

const StreamEvent* StreamedPlayer::pending(int i) const {
    const size_t k = next + static_cast<size_t>(i);
    return k < events.size() ? &events[k] : nullptr;
}

// What the game loop's next pass is, as its keyboard (keyboard.cpp) and a
// replay (replay.cpp) make it: it looks at once after a byte, else when the
// game said its next step falls due, else at the next hundredth; an event of
// the stream ends that wait early or stands for a pass that came late.
bool StreamedPlayer::find_pass(Pass* pass) const {
    if (ended || astray()) {
        return false;
    }
    const int until = byte_read ? now : (due_set ? due : now + 1);
    const int predicted = std::max(now, until);
    pass->at = predicted;
    pass->consumed = 0;
    pass->byte = -1;
    const StreamEvent* e = pending(0);
    pass->early = false;
    if (e != nullptr && e->kind == StreamEvent::Late && e->due <= predicted) {
        // A late pass is the one due then; one due earlier was made already.
        pass->early = e->due < predicted;
        pass->at = e->at;
        pass->consumed = 1;
        e = pending(1);
    }
    bool reads_event = false;
    if (e != nullptr && e->kind != StreamEvent::Late && e->at <= pass->at) {
        pass->at = e->at;
        pass->byte = e->kind == StreamEvent::Key ? e->byte : -1;
        pass->consumed++;
        reads_event = true;
    }
    // A pass that reads no key or quiet event could still be given one by
    // the stream, until it is whole through the pass's hundredth.
    return reads_event || pass->at <= whole;
}

bool StreamedPlayer::next_pass(int* at) const {
    Pass pass;
    if (!find_pass(&pass)) {
        return false;
    }
    *at = pass.at;
    return true;
}

int StreamedPlayer::next_due() const {
    if (ended || astray()) {
        return -1;
    }
    const int until = byte_read ? now : (due_set ? due : now + 1);
    return std::max(now, until);
}

void StreamedPlayer::go_astray(const std::string& reason) {
    if (astray_reason.empty()) {
        astray_reason = reason;
    }
}

void StreamedPlayer::drop_read_events() {
    if (next > 64 && next * 2 > events.size()) {
        events.erase(events.begin(), events.begin() + static_cast<long>(next));
        next = 0;
    }
}

void StreamedPlayer::play_pass() {
    Pass pass;
    if (!find_pass(&pass)) {
        return;
    }
    if (pass.early) {
        go_astray("a pass said late at " + When(pass.at) + " was due before the one before it");
        return;
    }
    if (pass.at < now) {
        go_astray("a pass at " + When(pass.at) + " after one at " + When(now));
        return;
    }
    next += static_cast<size_t>(pass.consumed);
    drop_read_events();
    now = pass.at;
    byte_read = false;
    due_set = false;

    clock.now = start_of_day + static_cast<long long>(now);
    clock.due_set = false;
    platform::enter_own_clock(&clock);
    int alive = 1;
    if (pass.byte >= 0) {
        byte_read = true;
        const int command = FirstKeysCommand(pass.byte);
        if (command == EndTheGame) {
            alive = 0;
        } else if (command >= 0) {
            alive = game.UpdField(command);
        }
    } else {
        alive = game.UpdField();
    }
    platform::leave_own_clock();
    if (clock.due_set) {
        due_set = true;
        due = static_cast<int>(std::min<long long>(clock.due - start_of_day, platform::MaxStreamHundredths + 1LL));
    }
    ended = alive == 0;
}

void StreamedPlayer::play(int limit) {
    int at = 0;
    while (next_pass(&at) && at <= limit) {
        play_pass();
    }
}

uint64_t GameHash(const CPlayer& p) {
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](long long value, int bytes) {
        for (int i = 0; i < bytes; i++) {
            h ^= static_cast<uint64_t>(value >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            add(p.PlayField.Field[c][r], 2);
        }
    }
    for (const CPiece* piece : {&p.CurPiece, &p.NextPiece}) {
        for (int c = 0; c < 4; c++) {
            for (int r = 0; r < 4; r++) {
                add(piece->Piece[c][r], 2);
            }
        }
        add(piece->pcnum, 2);
        add(piece->Rotation, 2);
    }
    add(p.PieceX, 2);
    add(p.PieceY, 2);
    add(p.PlayField.NumLines, 2);
    add(p.PlayField.TotPieces, 2);
    add(static_cast<long long>(p.PlayField.Score), 4);
    add(p.PLevel, 2);
    add(p.difference, 2);
    add(p.lasttime.ti_hour, 1);
    add(p.lasttime.ti_min, 1);
    add(p.lasttime.ti_sec, 1);
    add(p.lasttime.ti_hund, 1);
    return h;
}
