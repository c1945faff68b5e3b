// One player's game of a game against a friend on another machine, played
// pass by pass from that player's stream (platform/stream.h) by the game's
// own code, on a clock of its own (platform/clock.h): the friend's field on
// a client, each of the room server's games, and a client's own field,
// whose stream is then the keys it is given.
//
// The passes are those of the game of one player alone, with the single
// player's key map: a stream of such a game plays here as its replay does.
// A pass is made once the stream tells it: one that reads an event at once,
// one that reads none once the stream is whole through its hundredth. A
// client playing its own field live adds each key at the hundredth it is
// read and says the stream is whole through the hundredth before the one
// it is in, so its stream needs no other events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/stream.h"
#include "player/cplayer.h"

class StreamedPlayer {
public:
    // The game starts at `start` (hundredths since midnight) with its area
    // at (x, y), drawn at once as a new player's is; a game nobody sees
    // (shown false) draws nothing.
    StreamedPlayer(int start, int x, int y, bool shown = true);

    // The stream goes on with e, and is then whole through the hundredth
    // before e's. False, with the reason, for an event whose times go back
    // or that falls where the stream was whole already.
    bool add(const platform::StreamEvent& e, std::string* why);
    // No event at `at` or before is still to come. False for a hundredth
    // before one the stream was already whole through.
    bool whole_through(int at, std::string* why);

    // Makes every pass the stream tells, at `limit` or before.
    void play(int limit = platform::MaxStreamHundredths);
    // The hundredth of the next pass, when the stream tells it yet; for
    // playing two games in step with play_pass.
    bool next_pass(int* at) const;
    void play_pass();
    // The hundredth of the next pass that reads no event, as far as the game
    // has said (-1 once it ended): a client playing its own field live wakes
    // for it.
    int next_due() const;

    // The game ended in its last pass, at end_at().
    bool over() const { return ended; }
    int end_at() const { return ended ? now : -1; }
    // The stream cannot be this game's: its times contradict the passes.
    bool astray() const { return !astray_reason.empty(); }
    const std::string& why_astray() const { return astray_reason; }

    // The hundredth of the last pass made; the stream is whole through
    // through() (-1 at first).
    int last_pass() const { return now; }
    int through() const { return whole; }
    // Events added and not yet read by a pass.
    int waiting_events() const { return static_cast<int>(events.size() - next); }
    const CPlayer& player() const { return game; }
    int start() const { return start_of_day; }

private:
    struct Pass {
        int at;
        int consumed;  // events the pass reads
        int byte;      // -1: none
        bool early;    // a late pass due before the pass could be
    };
    bool find_pass(Pass* pass) const;
    void go_astray(const std::string& reason);
    const platform::StreamEvent* pending(int i) const;
    void drop_read_events();

    int start_of_day;
    platform::OwnClock clock;
    CPlayer game;
    std::vector<platform::StreamEvent> events;
    size_t next;
    // The last event's time, which those after it may not go back from.
    int last_event;
    int whole;
    int now;
    // As the game loop's keyboard keeps them (keyboard.cpp): a byte was
    // read in the last pass; the game said when its next step falls due.
    bool byte_read;
    bool due_set;
    int due;
    bool ended;
    std::string astray_reason;
};

// The whole state of a player's game, as a number both sides compute: the
// field, both pieces and where the falling one is, the counters and score,
// the level and drop interval, and the drop clock.
uint64_t GameHash(const CPlayer& p);
