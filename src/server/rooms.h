// The rooms of the server: a player opens one and gets its code, a friend
// joins with it, and from then on the server relays each player's stream to
// the other and plays both games from their streams with the game's own
// code, so that the end and the outcome it announces are the game's, and a
// stream that does not give what its client reports ends the room.
//
// All of it runs on one thread, told of connections, frames and the time by
// the network around it (server.h); the protocol is net/protocol.h.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/protocol.h"
#include "shell/streamed_player.h"

// A player's connection, as the rooms see it.
class Link {
public:
    virtual ~Link() {}
    // Sends message lines (one or more, each ended by "\n").
    virtual void send(const std::string& lines) = 0;
    // Sends these last lines and closes the connection after them. The
    // rooms forget the link first: its closed() that follows is not theirs.
    virtual void close_after(const std::string& lines) = 0;
    // The address it comes from, for the limits per address.
    virtual const std::string& address() const = 0;
};

// What the rooms need from the program around them.
class RoomHost {
public:
    virtual ~RoomHost() {}
    // Milliseconds that only grow.
    virtual long long now_ms() = 0;
    // Local time of day in hundredths, for a game's start reading.
    virtual int time_of_day() = 0;
    virtual void random_bytes(unsigned char* bytes, int count) = 0;
    virtual void log(const std::string& line) = 0;
    // A join or back for a code that has no room here: the host may find it
    // in another process sharing the rooms (Redis, shared.h) and carry the
    // link there; then it returns true and the link is no longer the rooms'.
    virtual bool find_elsewhere(Link* link, const net::Message& first) {
        (void)link;
        (void)first;
        return false;
    }
    // A new room would take this code: true when it may at once; false
    // when the host must ask the other processes first, and answers with
    // Rooms::code_claimed.
    virtual bool claim_code(const std::string& code) {
        (void)code;
        return true;
    }
    // A room has ended; its code is free again.
    virtual void room_closed(const std::string& code) { (void)code; }
    // Frames have come whose games are still to be played: true when the
    // host calls Rooms::play_waiting soon, on the same thread, so that the
    // relays of the frames behind them go first; false to have them played
    // at once.
    virtual bool play_later() { return false; }
};

// A bucket of tokens: a burst of `capacity`, refilled at `per_second`.
struct RateBucket {
    double tokens;
    long long last_ms;
};
bool take_token(RateBucket* bucket, long long now_ms, double capacity, double per_second);

class Rooms {
public:
    enum {
        // A connection that has not said what it wants by then is closed.
        HelloMs = 5000,
        // Wrong codes from one address: a burst of this many, then one per
        // WrongCodeRefillMs.
        WrongCodeBurst = 10,
        WrongCodeRefillMs = 6000,
        // Messages of one connection: a burst, then this many a second.
        MessageBurst = 1000,
        MessagesPerSecond = 200,
        // A room nobody joins is closed after an hour.
        WaitingMs = 3600 * 1000,
        // What is kept of each stream for a friend coming back.
        KeptHundredths = 6000,
    };

    explicit Rooms(RoomHost* host);
    ~Rooms();

    void opened(Link* link);
    void received(Link* link, const std::string& frame);
    void closed(Link* link);
    // Time passes: away friends run out of time, idle connections close.
    void tick();
    // Plays the games of at most `count` rooms whose frames were put off
    // (RoomHost::play_later), in the order they came; returns how many rooms
    // still wait.
    size_t play_waiting(size_t count);

    // A link find_elsewhere took, whose code is nowhere after all: it is
    // the rooms' again, refused for a wrong code.
    void not_found(Link* link, const net::Message& first);
    // The answer to RoomHost::claim_code: whether the code was free.
    void code_claimed(const std::string& code, bool free);
    bool has_room(const std::string& code) const;
    size_t room_count() const { return rooms.size(); }
    size_t link_count() const { return links.size(); }

private:
    struct Check {
        int at;
        int score;
        int lines;
        uint64_t hash;
    };
    struct Seat {
        Link* link;
        std::string token;
        StreamedPlayer* game;
        // How many events of the stream have come.
        int events;
        // Recent events for a friend coming back: kept[i] is event
        // kept_first + i.
        std::vector<platform::StreamEvent> kept;
        int kept_first;
        std::vector<Check> checks;
        long long away_since;  // -1: here
    };
    enum State { Claiming, Waiting, Playing };
    struct Room {
        std::string code;
        State state;
        Seat seats[2];
        int start;
        long long started_ms;
        long long opened_ms;
        // Once a player has been away too long the game ends where their
        // stream stopped.
        bool stopping;
        int stop_at;
    };
    struct LinkState {
        Room* room;
        int seat;  // 0 or 1
        long long since_ms;
        RateBucket messages;
    };

    void hello(Link* link, LinkState* state, const net::Message& m);
    void open_room(Link* link, LinkState* state);
    void join_room(Link* link, LinkState* state, const net::Message& m);
    void come_back(Link* link, LinkState* state, const net::Message& m);
    Room* named_room(Link* link, const net::Message& m, const std::string& none);
    bool wrong_code(Link* link);
    void start_game(Room* room);
    bool stream_message(Link* link, LinkState* state, const net::Message& m, std::string* why);
    void keep_event(Seat* seat, const platform::StreamEvent& e);
    void relay(Room* room, int from, const std::string& line);
    void advance(Room* room);
    bool compare_checks(Room* room, int seat, int below);
    bool play_pass(Room* room, int seat);
    void finish(Room* room, int at, int reason);
    void contradiction(Room* room, int seat, const Check* check);
    void refuse(Link* link, const std::string& why);
    void close_room(Room* room, const std::string& lines);
    void room_ready(Room* room);
    void delete_room(Room* room);
    void seat_lost(Room* room, int seat);
    std::string new_code();
    std::string new_token();
    std::string resend_events(const Seat& seat, int have) const;
    int game_hundredths(const Room* room) const;

    RoomHost* host;
    std::unordered_map<Link*, LinkState> links;
    std::unordered_map<std::string, Room*> rooms;
    std::unordered_map<std::string, RateBucket> wrong_codes;
    std::unordered_set<Room*> away;
    // Rooms with frames relayed and not yet played, each once; a room
    // closed meanwhile leaves the set and is passed over in the queue.
    std::deque<Room*> to_play;
    std::unordered_set<Room*> waiting_play;
    std::unordered_set<Link*> greeting;
    long long last_sweep;
};
