// A game against a friend on another machine as a client plays it, the
// network and the screen left to the one who drives it (the window and the
// page through online_game.h, the server's scripted clients and its load
// bench directly): the player's own field played live from its keys, the
// friend's from the friend's stream as it comes, the lines to send, and the
// end of the game as both games and the server have it
// (net/protocol.h).
//
// Times are hundredths since the game began (the moment "start" came). The
// own field never waits for the network: own keys and passes go on while
// the friend's field catches up. The game ends at the first hundredth
// either game ends; a game that has gone past it meanwhile is played again
// from its stream up to it, so that the results are the same on both
// machines and on the server.
#pragma once

#include <string>
#include <vector>

#include "net/protocol.h"
#include "platform/stream.h"
#include "shell/streamed_player.h"

class OnlineMatch {
public:
    enum Phase {
        Asking,   // the first message is sent; no room yet
        Waiting,  // in a room, waiting for the friend
        Playing,
        Over,    // end_at(), over_reason() and the players are final
        Failed,  // failure() says why; nothing more comes
    };
    // The fields are drawn where the two-player screen has them, or (shown
    // false) not at all.
    explicit OnlineMatch(bool shown = true);
    ~OnlineMatch();
    OnlineMatch(const OnlineMatch&) = delete;
    OnlineMatch& operator=(const OnlineMatch&) = delete;

    // The first message: open a room, or join one.
    std::string open_message() const;
    std::string join_message(const std::string& code) const;
    // After losing the connection, the first message on a new one; nothing
    // else is sent until the server has said how much it holds.
    std::string back_message();

    // A frame from the server, or one line of one (without its end). False
    // (and Failed) for one this client cannot take.
    bool receive(const std::string& frame);
    bool receive_line(const std::string& line);

    // Own key byte, as the first keys give it, read at hundredth `now`.
    void key(int now, int byte);
    // The game has reached hundredth `now`: own passes before it are made.
    void advance(int now);
    // Lines to send at `now`, a frame's worth at most each call; "" for
    // none.
    std::string take_outgoing(int now);
    // The hundredth by which advance and take_outgoing have work again.
    int wake_at(int now) const;

    Phase phase() const { return stage; }
    const std::string& code() const { return room_code; }
    int seat() const { return own_seat; }  // 1 or 2
    const std::string& token() const { return room_token; }
    int start() const { return start_reading; }
    bool friend_away() const { return away; }
    // Back in the room after back_message (and until the connection is
    // lost again).
    bool connected() const { return !lost; }
    const std::string& failure() const { return failed; }

    const StreamedPlayer* own_game() const { return fields[own_seat - 1]; }
    const StreamedPlayer* friend_game() const { return fields[2 - own_seat]; }
    // Every event of a seat's stream (1 or 2).
    const std::vector<platform::StreamEvent>& stream(int seat) const { return events[seat - 1]; }
    const std::vector<platform::StreamEvent>& own_stream() const { return stream(own_seat); }

    // Once Over: where and why the game ended, each player's game there
    // (seat 1 or 2) and its outcome (0 loser, 1 winner, 2 tie); and
    // whether the server's results for both seats have come and said the
    // same (a client that ended the game itself hears them a little later).
    int end_at() const { return end; }
    int over_reason() const { return reason; }
    const CPlayer& player(int seat) const;
    int outcome(int seat) const;
    bool server_results_heard() const { return heard[0] && heard[1]; }
    bool server_agrees() const { return server_results_heard() && !differs; }

private:
    void fail(const std::string& why);
    void begin(int start);
    bool friend_message(const net::Message& m);
    void add_own(const platform::StreamEvent& e);
    void said_over();
    bool end_known(int* at) const;
    void settle();
    void conclude(int at, int why);
    StreamedPlayer* played_through(int index, int at);
    void result(const net::Message& m);
    void write_stream(int now);

    bool shown;
    Phase stage;
    std::string room_code;
    int own_seat;
    std::string room_token;
    int start_reading;
    bool away;
    bool lost;
    std::string failed;
    // By seat: the fields as played so far, and every event of each stream.
    StreamedPlayer* fields[2];
    std::vector<platform::StreamEvent> events[2];
    // How much of the own stream the server has been sent.
    int sent_events;
    int sent_through;
    int sent_pass;
    int sent_at;
    int checked_at;
    std::string outgoing;
    int end;
    int reason;
    // The games at the end: the fields themselves, or played again.
    StreamedPlayer* final_players[2];
    std::vector<net::Message> results;
    bool heard[2];
    bool differs;
};

// Where a seat's field stands on the two-player screen.
int SeatFieldX(int seat);
