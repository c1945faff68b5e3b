// A game against a friend on another machine as one client plays it, the
// network left to the face (net/protocol.h says what goes over it): the
// player's own field played live from its keys, the friend's played from
// the friend's stream as it comes, the lines to send, and the end of the
// game as both games and the server have it.
//
// The face tells the time as hundredths since the game began (the moment
// "start" arrived) and never waits for the network: own keys and passes go
// on while the friend's field catches up. The game ends at the first
// hundredth either game ends; a game that has gone past it meanwhile is
// played again from its stream up to it, so that the results are the same
// on both machines and on the server.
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
    OnlineMatch();
    ~OnlineMatch();

    // The first message: open a room, or join one.
    std::string open_message() const;
    std::string join_message(const std::string& code) const;
    // After losing the connection, the first message on a new one.
    std::string back_message();

    // A frame from the server. False (and Failed) for one this client
    // cannot take.
    bool receive(const std::string& frame);

    // Own key byte read at hundredth `now` of the game.
    void key(int now, int byte);
    // The game has reached hundredth `now`: own passes before it are made.
    void advance(int now);
    // Lines to send now (a frame's worth at most each call), "" for none.
    std::string take_outgoing();

    Phase phase() const { return stage; }
    const std::string& code() const { return room_code; }
    int seat() const { return own_seat; }  // 1 or 2
    int start() const { return start_reading; }
    bool friend_away() const { return away; }
    const std::string& failure() const { return failed; }

    const StreamedPlayer* own_game() const { return own; }
    const StreamedPlayer* friend_game() const { return other; }
    const std::vector<platform::StreamEvent>& own_stream() const { return own_events; }
    const std::vector<platform::StreamEvent>& friend_stream() const { return friend_events; }

    // Once Over: where and why the game ended, each player's game there
    // (seat 1 or 2) and its outcome (0 loser, 1 winner, 2 tie); and
    // whether the server's results said the same.
    int end_at() const { return end; }
    int over_reason() const { return reason; }
    const CPlayer& player(int seat) const;
    int outcome(int seat) const;
    bool server_agrees() const { return agreed; }

private:
    void fail(const std::string& why);
    void begin(int start);
    void friend_message(const net::Message& m);
    void send(const net::Message& m);
    void send_key(int at, int byte);
    void flush_key();
    void conclude(int at, int why);
    void settle_end();
    void result(const net::Message& m);
    void resend_from(int have);

    Phase stage;
    std::string room_code;
    int own_seat;
    std::string token;
    int start_reading;
    bool away;
    std::string failed;
    StreamedPlayer* own;
    StreamedPlayer* other;
    std::vector<platform::StreamEvent> own_events;
    std::vector<platform::StreamEvent> friend_events;
    std::string outgoing;
    int last_mark;
    int last_check;
    bool last_said;  // own stream said whole through its end
    int end;
    int reason;
    StreamedPlayer* final_players[2];
    std::vector<net::Message> results;
    bool agreed;
    net::Message key_line;
    bool key_open;
    bool friend_end_told;
};

// Where a seat's field stands on the two-player screen.
int SeatFieldX(int seat);
