/*
 * Relays the lines of a two-player game between its two connections and replays both games from
 * those same lines. received() checks a frame, hands a connection's first message to hello() and
 * later ones to stream_message(), which feeds the sender's StreamedPlayer, keeps events for a
 * reconnect and relays. advance() then plays both games, at once or through play_waiting(), until
 * finish() or contradiction() ends the room. Both of these delete the room, so a caller must not
 * touch it once a call reports that. Several containers hold bare pointers to the same rooms and
 * links, and removal must clear them together.
 */
#include "server/rooms.h"

#include <algorithm>
#include <climits>

#include "shell/gamescreen.h"

using net::Message;
using platform::StreamEvent;

namespace {

// Where the design's two-player screen has each field; the server plays
// each game where its screen would, unseen.
const int SeatX[2] = {0, 310};
// At most this many checks of a seat wait to be compared; one that comes when the list is full
// still moves the stream on but is not kept.
const int AwayKeptChecks = 64;

std::string line_of(net::MessageKind kind) { return net::format_message(net::make_message(kind)); }

std::string error_line(const std::string& text) {
    Message m = net::make_message(net::Error);
    m.text = text;
    return net::format_message(m);
}

// Hundredths as seconds with two decimals: 1234 gives "12.34 s" and 5 gives "0.05 s". Negative
// times are shown as 0.
std::string when(int at) {
    if (at < 0) {
        at = 0;
    }
    return std::to_string(at / 100) + "." + std::to_string(at / 10 % 10) + std::to_string(at % 10) + " s";
}

std::string player_name(int seat) { return "Player " + std::to_string(seat + 1); }

}  // namespace

// Refills the bucket for the time since the last call, then takes one token if a whole one is
// there. At 200 a second, 50 ms bring 10 tokens, never beyond capacity. A call that fails takes
// nothing, and the fraction gathered so far stays in the bucket.
bool take_token(RateBucket* bucket, long long now_ms, double capacity, double per_second) {
    if (bucket->last_ms < 0) {
        // A negative last_ms marks a bucket not used before, which starts full.
        bucket->tokens = capacity;
    } else if (now_ms > bucket->last_ms) {
        bucket->tokens = std::min(capacity, bucket->tokens + (now_ms - bucket->last_ms) * per_second / 1000.0);
    }
    bucket->last_ms = now_ms;
    if (bucket->tokens < 1.0) {
        return false;
    }
    bucket->tokens -= 1.0;
    return true;
}

Rooms::Rooms(RoomHost* h) : host(h), last_sweep(h->now_ms()) {}

// Frees the rooms and their games but not the links, which belong to the network side. A room
// still without a game has null pointers there, which delete ignores.
Rooms::~Rooms() {
    for (auto& r : rooms) {
        for (Seat& s : r.second->seats) {
            delete s.game;
        }
        delete r.second;
    }
}

bool Rooms::has_room(const std::string& code) const { return rooms.count(code) != 0; }

void Rooms::opened(Link* link) {
    LinkState state;
    state.room = nullptr;
    state.seat = 0;
    state.since_ms = host->now_ms();
    state.messages.tokens = 0;
    state.messages.last_ms = -1;
    links[link] = state;
    // Until its first message comes the link stays in greeting, where tick() finds those that say
    // nothing.
    greeting.insert(link);
}

// Drops the link from the rooms, then sends the reason and closes. For a link in a room this
// vacates its seat and may delete the room, so callers return at once. A link already forgotten is
// left alone.
void Rooms::refuse(Link* link, const std::string& why) {
    if (links.find(link) == links.end()) {
        return;
    }
    closed(link);
    link->close_after(error_line(why));
}

void Rooms::closed(Link* link) {
    auto it = links.find(link);
    if (it == links.end()) {
        return;
    }
    Room* room = it->second.room;
    const int seat = it->second.seat;
    // Room and seat were copied out above because this destroys the LinkState that holds them.
    links.erase(it);
    greeting.erase(link);
    if (room != nullptr && room->seats[seat].link == link) {
        room->seats[seat].link = nullptr;
        seat_lost(room, seat);
    }
}

// Handles the lines in order and stops at the first bad one; lines before it have already been fed
// to the game and relayed.
void Rooms::received(Link* link, const std::string& frame) {
    auto it = links.find(link);
    if (it == links.end()) {
        return;
    }
    std::vector<std::string> lines;
    std::string why;
    if (!net::split_frame(frame, &lines, &why)) {
        refuse(link, why);
        return;
    }
    Room* room = it->second.room;
    for (const std::string& line : lines) {
        LinkState& state = it->second;
        Message m;
        // Tokens are taken per line, not per frame, so packing many messages into one frame does
        // not get round the limit.
        if (!take_token(&state.messages, host->now_ms(), MessageBurst, MessagesPerSecond)) {
            refuse(link, "too many messages");
            return;
        }
        if (!net::parse_message(line, &m, &why)) {
            refuse(link, why);
            return;
        }
        if (!net::sent_by_client(m.kind)) {
            refuse(link, "a message only the server sends: " + line.substr(0, 16));
            return;
        }
        const bool first = m.kind == net::Open || m.kind == net::Join || m.kind == net::Back;
        if (state.room == nullptr) {
            if (!first) {
                refuse(link, "the first message is open, join or back");
                return;
            }
            if (lines.size() > 1) {
                refuse(link, "the first message comes in a frame of its own");
                return;
            }
            // This can erase the link's entry, which leaves both state and the iterator dangling;
            // hence the new lookup below.
            hello(link, &state, m);
            // The link may have been refused or carried elsewhere; the rest
            // of its frame is a stream, which must wait for the game.
            it = links.find(link);
            if (it == links.end()) {
                return;
            }
            room = it->second.room;
            continue;
        }
        if (first) {
            refuse(link, "this connection is in a room already");
            return;
        }
        if (!stream_message(link, &state, m, &why)) {
            refuse(link, why);
            return;
        }
    }
    // A link that is gone may have taken its room with it, so the pointer must not be used then.
    if (room == nullptr || links.count(link) == 0) {
        return;
    }
    // The relays are out; the games can wait for the frames behind this one.
    if (!host->play_later()) {
        advance(room);
    } else if (waiting_play.insert(room).second) {
        to_play.push_back(room);
    }
}

// The queue may still hold pointers to deleted rooms. Membership in waiting_play is what proves a
// room alive, so it is tested before the pointer is used, and passed-over entries do not use up
// count.
size_t Rooms::play_waiting(size_t count) {
    while (count > 0 && !to_play.empty()) {
        Room* room = to_play.front();
        to_play.pop_front();
        if (waiting_play.erase(room) != 0) {
            advance(room);
            count--;
        }
    }
    // With no room waiting, whatever is left in the queue belongs to deleted rooms.
    if (waiting_play.empty()) {
        to_play.clear();
    }
    return waiting_play.size();
}

void Rooms::hello(Link* link, LinkState* state, const Message& m) {
    // The first message has come, so the time limit for greeting no longer applies, whatever
    // becomes of the request.
    greeting.erase(link);
    switch (m.kind) {
        case net::Open:
            open_room(link, state);
            break;
        case net::Join:
            join_room(link, state, m);
            break;
        // This is Back: received() lets no other kind through as a first message.
        default:
            come_back(link, state, m);
            break;
    }
}

std::string Rooms::new_code() {
    for (;;) {
        std::string code;
        while (code.size() < net::CodeLetters) {
            unsigned char bytes[16];
            host->random_bytes(bytes, sizeof(bytes));
            for (unsigned char b : bytes) {
                // 234 is the largest multiple of 26 a byte holds: no letter
                // comes more often than another.
                if (b < 234 && code.size() < net::CodeLetters) {
                    code += static_cast<char>('A' + b % 26);
                }
            }
        }
        // Unique among the rooms of this process, including those still Claiming; beyond them
        // claim_code() has to tell.
        if (rooms.count(code) == 0) {
            return code;
        }
    }
}

// Two hex digits per random byte, high half first: the byte 0x3f becomes "3f".
std::string Rooms::new_token() {
    unsigned char bytes[net::TokenDigits / 2];
    host->random_bytes(bytes, sizeof(bytes));
    static const char Hex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += Hex[b >> 4];
        token += Hex[b & 15];
    }
    return token;
}

void Rooms::open_room(Link* link, LinkState* state) {
    Room* room = new Room;
    room->code = new_code();
    room->state = Claiming;
    for (int i = 0; i < 2; i++) {
        Seat& s = room->seats[i];
        s.link = nullptr;
        s.game = nullptr;
        s.events = 0;
        s.kept_first = 0;
        s.away_since = -1;
    }
    room->seats[0].link = link;
    room->seats[0].token = new_token();
    room->start = 0;
    room->started_ms = 0;
    room->opened_ms = host->now_ms();
    room->stopping = false;
    room->stop_at = -1;
    // The room has to be in the map before the claim, since code_claimed() finds it by its code.
    // It stays Claiming, and the opener hears nothing, until the code is granted.
    rooms[room->code] = room;
    state->room = room;
    state->seat = 0;
    if (host->claim_code(room->code)) {
        room_ready(room);
    }
}

void Rooms::room_ready(Room* room) {
    room->state = Waiting;
    Message m = net::make_message(net::Room);
    m.code = room->code;
    // Seats count from 1 in messages and from 0 in the code.
    m.seat = 1;
    m.token = room->seats[0].token;
    room->seats[0].link->send(net::format_message(m));
}

// Completes a claim that claim_code() left open. A refused code is replaced and claimed again,
// which may lead back here as often as codes turn out to be taken.
void Rooms::code_claimed(const std::string& code, bool free) {
    auto it = rooms.find(code);
    if (it == rooms.end() || it->second->state != Claiming) {
        // The opener left meanwhile; the claim is let go.
        if (free && it == rooms.end()) {
            host->room_closed(code);
        }
        return;
    }
    Room* room = it->second;
    if (free) {
        room_ready(room);
        return;
    }
    // The map key and room->code must change together, because delete_room() looks the room up by
    // its code.
    rooms.erase(it);
    room->code = new_code();
    rooms[room->code] = room;
    if (host->claim_code(room->code)) {
        room_ready(room);
    }
}

void Rooms::not_found(Link* link, const Message& first) {
    // named_room() erased the link when the host took it; it needs an entry again, or refuse()
    // would ignore it and leave it open.
    opened(link);
    greeting.erase(link);
    wrong_code(link);
    refuse(link, "there is no room " + first.code);
}

bool Rooms::wrong_code(Link* link) {
    // emplace leaves an existing bucket as it is; a new address starts with a full one.
    RateBucket& bucket = wrong_codes.emplace(link->address(), RateBucket{0, -1}).first->second;
    return take_token(&bucket, host->now_ms(), WrongCodeBurst, 1000.0 / WrongCodeRefillMs);
}

// The room a join or back names, or null when it is none here: the link
// is then refused (too many wrong codes from its address, or no such room),
// or carried to another process.
Rooms::Room* Rooms::named_room(Link* link, const Message& m, const std::string& none) {
    auto bucket = wrong_codes.find(link->address());
    if (bucket != wrong_codes.end()) {
        // A copy is charged, so looking costs nothing and only a wrong code takes from the real
        // bucket. After ten wrong codes in a row even a right one is refused, until about six
        // seconds have brought back a token.
        RateBucket probe = bucket->second;
        if (!take_token(&probe, host->now_ms(), WrongCodeBurst, 1000.0 / WrongCodeRefillMs)) {
            refuse(link, "too many wrong room codes from this address; try again in a minute");
            return nullptr;
        }
    }
    auto it = rooms.find(m.code);
    // The code of a room still Claiming has not been given to anyone and may yet change, so it
    // counts as not found here.
    if (it != rooms.end() && it->second->state != Claiming) {
        return it->second;
    }
    if (host->find_elsewhere(link, m)) {
        // Forgotten without being closed, since the host now owns it. The caller's LinkState is
        // gone too, which is why a null result must end its work.
        links.erase(link);
        return nullptr;
    }
    wrong_code(link);
    refuse(link, none);
    return nullptr;
}

void Rooms::join_room(Link* link, LinkState* state, const Message& m) {
    Room* room = named_room(link, m, "there is no room " + m.code);
    if (room == nullptr) {
        return;
    }
    if (room->state != Waiting) {
        refuse(link, "room " + m.code + " is full");
        return;
    }
    Seat& seat = room->seats[1];
    seat.link = link;
    seat.token = new_token();
    state->room = room;
    state->seat = 1;
    Message reply = net::make_message(net::Room);
    reply.code = room->code;
    reply.seat = 2;
    reply.token = seat.token;
    // The joiner must learn its seat and token before start_game() sends the start line.
    link->send(net::format_message(reply));
    start_game(room);
}

// Gives both games and both clients the same start reading; started_ms is the zero of the clock
// that stream times are held against.
void Rooms::start_game(Room* room) {
    room->state = Playing;
    room->start = host->time_of_day();
    room->started_ms = host->now_ms();
    for (int i = 0; i < 2; i++) {
        room->seats[i].game = new StreamedPlayer(room->start, SeatX[i], 50, false);
    }
    Message m = net::make_message(net::Start);
    m.start = room->start;
    const std::string line = net::format_message(m);
    for (Seat& s : room->seats) {
        // Neither link is null here: a room that loses its opener before the game is deleted by
        // seat_lost().
        s.link->send(line);
    }
}

// Puts a returning player back in the seat that its token proves, and sends what it missed of the
// friend's stream.
void Rooms::come_back(Link* link, LinkState* state, const Message& m) {
    Room* room = named_room(link, m, "there is no room " + m.code + " (any more)");
    if (room == nullptr) {
        return;
    }
    const int index = m.seat - 1;
    Seat& seat = room->seats[index];
    // The second seat has an empty token until someone joins, and an empty one must not match.
    if (seat.token.empty() || seat.token != m.token) {
        wrong_code(link);
        refuse(link, "that is not your seat in room " + m.code);
        return;
    }
    if (room->stopping) {
        refuse(link, "too late: the game in room " + m.code + " has ended");
        return;
    }
    Seat& friend_seat = room->seats[1 - index];
    // have counts the friend's events the client already holds, so it must lie from kept_first to
    // events. With 120 and 500, 119 is refused because event 119 was dropped, while 500 is fine
    // and leaves no event to resend.
    if (room->state == Playing && (m.have < friend_seat.kept_first || m.have > friend_seat.events)) {
        refuse(link, "the friend's stream from your event " + std::to_string(m.have) + " on is not here");
        return;
    }
    if (seat.link != nullptr) {
        // The connection it replaces is dead but not known to be yet.
        Link* old = seat.link;
        // Erased first, so that the later closed() of the old connection finds nothing and does
        // not vacate the seat again.
        links.erase(old);
        seat.link = nullptr;
        old->close_after(error_line("another connection took this seat"));
    }
    seat.link = link;
    state->room = room;
    state->seat = index;
    Message reply = net::make_message(net::Room);
    reply.code = room->code;
    reply.seat = m.seat;
    reply.token = seat.token;
    std::string lines = net::format_message(reply);
    if (room->state == Playing) {
        Message resume = net::make_message(net::Resume);
        // Tells the client how many of its own events arrived, so that it can go on from there.
        resume.have = seat.events;
        lines += net::format_message(resume);
        lines += resend_events(friend_seat, m.have);
    }
    // Sent as one string, ahead of anything relayed later, so the friend's stream continues
    // without a gap or a repeat.
    link->send(lines);
    // The friend hears of the return only if it was told of the absence; a connection replaced
    // before its loss was noticed caused no such message.
    if (seat.away_since >= 0) {
        seat.away_since = -1;
        if (friend_seat.link != nullptr) {
            friend_seat.link->send(line_of(net::Here));
        }
    }
    // The room stays in away as long as either seat is empty.
    if (room->seats[0].away_since < 0 && room->seats[1].away_since < 0) {
        away.erase(room);
    }
}

// Turns the kept events from number have on back into message lines. Keys of the same hundredth
// share a message up to its limit: three keys at 120 and one at 125 give two messages. The seat
// must have a game.
std::string Rooms::resend_events(const Seat& seat, int have) const {
    std::string lines;
    Message k = net::make_message(net::Key);
    auto flush = [&lines, &k]() {
        if (k.byte_count > 0) {
            lines += net::format_message(k);
            k.byte_count = 0;
        }
    };
    for (int i = have - seat.kept_first; i < static_cast<int>(seat.kept.size()); i++) {
        const StreamEvent& e = seat.kept[static_cast<size_t>(i)];
        if (e.kind == StreamEvent::Key) {
            if (k.byte_count == net::MaxKeysPerMessage || (k.byte_count > 0 && k.at != e.at)) {
                flush();
            }
            k.at = e.at;
            k.bytes[k.byte_count++] = e.byte;
            continue;
        }
        // Gathered keys go out before an event of another kind, or the order of the stream would
        // change.
        flush();
        lines += net::format_message(net::event_message(e));
    }
    flush();
    // Events alone do not say that nothing more comes before a given time; this line does.
    if (seat.game->through() >= 0) {
        Message a = net::make_message(net::Through);
        a.at = seat.game->through();
        lines += net::format_message(a);
    }
    return lines;
}

int Rooms::game_hundredths(const Room* room) const {
    return static_cast<int>((host->now_ms() - room->started_ms) / 10);
}

// Keeps the event and, once the list has 256 or more, drops those over KeptHundredths older than
// it: at 10000, events before 4000 go.
void Rooms::keep_event(Seat* seat, const StreamEvent& e) {
    seat->kept.push_back(e);
    seat->events++;
    if (seat->kept.size() < 256 || seat->kept.front().at >= e.at - KeptHundredths) {
        return;
    }
    size_t old = 0;
    while (old < seat->kept.size() && seat->kept[old].at < e.at - KeptHundredths) {
        old++;
    }
    seat->kept.erase(seat->kept.begin(), seat->kept.begin() + static_cast<long>(old));
    // Grows by what was erased, so that kept[i] stays event kept_first + i.
    seat->kept_first += static_cast<int>(old);
}

bool Rooms::stream_message(Link* link, LinkState* state, const Message& m, std::string* why) {
    (void)link;
    Room* room = state->room;
    if (room->state != Playing) {
        *why = "the game has not started";
        return false;
    }
    Seat& seat = room->seats[state->seat];
    StreamedPlayer* game = seat.game;
    // Times may run ahead of the server's clock by this margin and no more.
    const int ahead = game_hundredths(room) + net::MaxAheadHundredths;
    if (m.at > ahead || m.due > ahead) {
        *why = "a time ahead of the game's clock: " + when(m.at);
        return false;
    }
    std::string line;
    switch (m.kind) {
        case net::Key:
        case net::Quiet:
        case net::Late: {
            std::vector<StreamEvent> events;
            net::message_events(m, &events);
            for (const StreamEvent& e : events) {
                // The game judges an event before it is counted, and the line is relayed after all
                // its events pass, so the friend does not get a line the server refused.
                if (!game->add(e, why)) {
                    return false;
                }
                keep_event(&seat, e);
            }
            line = net::format_message(m);
            break;
        }
        case net::Through:
        case net::Check: {
            if (!game->whole_through(m.at, why)) {
                return false;
            }
            if (m.kind == net::Check && static_cast<int>(seat.checks.size()) < AwayKeptChecks) {
                seat.checks.push_back(Check{m.at, m.score, m.lines, m.hash});
            }
            // The friend gets a check as a plain Through: the time matters to it, while score,
            // lines and hash are for the server's comparison.
            Message a = net::make_message(net::Through);
            a.at = m.at;
            line = net::format_message(a);
            break;
        }
        default:
            *why = "not a message of a stream";
            return false;
    }
    relay(room, state->seat, line);
    return true;
}

void Rooms::relay(Room* room, int from, const std::string& line) {
    Link* to = room->seats[1 - from].link;
    // Nothing is queued for an absent friend; resend_events() supplies the lines when they return.
    if (to != nullptr) {
        to->send(line);
    }
}

// Compares the seat's checks at hundredths before `below`: every pass up to
// them has been made. False when one does not hold (the room is closed).
bool Rooms::compare_checks(Room* room, int seat, int below) {
    Seat& s = room->seats[seat];
    size_t done = 0;
    bool holds = true;
    // Strictly below: a check at 500 waits while the next pass is at 500 and is compared once the
    // next one is later. The hash decides; score and lines serve the error text.
    while (done < s.checks.size() && s.checks[done].at < below) {
        if (s.checks[done].hash != GameHash(s.game->player())) {
            holds = false;
            break;
        }
        done++;
    }
    if (!holds) {
        const Check check = s.checks[done];
        contradiction(room, seat, &check);
        return false;
    }
    s.checks.erase(s.checks.begin(), s.checks.begin() + static_cast<long>(done));
    return true;
}

// Makes the seat's next pass, which the caller has found to be known. Checks that fall before it
// come first, since the pass changes the state they describe. False means the room has been
// deleted.
bool Rooms::play_pass(Room* room, int seat) {
    StreamedPlayer* game = room->seats[seat].game;
    int at = 0;
    game->next_pass(&at);
    if (!compare_checks(room, seat, at)) {
        return false;
    }
    game->play_pass();
    if (game->astray()) {
        contradiction(room, seat, nullptr);
        return false;
    }
    return true;
}

// Both games are played in step, pass by pass in the order of their
// hundredths, as far as both streams tell; the first to end ends both, the
// other played through that hundredth.
void Rooms::advance(Room* room) {
    if (room->state != Playing) {
        return;
    }
    StreamedPlayer* games[2] = {room->seats[0].game, room->seats[1].game};
    // Neither game may pass the point where the shorter stream is whole: with 900 and 700, both
    // stop at 700.
    int limit = std::min(games[0]->through(), games[1]->through());
    if (room->stopping) {
        limit = std::min(limit, room->stop_at);
    }
    for (;;) {
        int at[2] = {0, 0};
        bool known[2];
        for (int i = 0; i < 2; i++) {
            known[i] = games[i]->next_pass(&at[i]) && at[i] <= limit;
        }
        if (!known[0] && !known[1]) {
            break;
        }
        // The earlier pass goes first and a tie goes to seat 0: 130 against 120 picks seat 1, 120
        // against 120 seat 0.
        const int seat = known[0] && (!known[1] || at[0] <= at[1]) ? 0 : 1;
        if (!play_pass(room, seat)) {
            return;
        }
        if (games[seat]->over()) {
            const int end = games[seat]->end_at();
            const int other = 1 - seat;
            int next = 0;
            // The end itself is included: when one game ends at 700, the other still makes its
            // pass at 700 but not one at 705.
            while (games[other]->next_pass(&next) && next <= end) {
                if (!play_pass(room, other)) {
                    return;
                }
            }
            // The ended game makes no more passes, so all its checks are due; of the other's,
            // those up to and including the end.
            if (!compare_checks(room, seat, INT_MAX) || !compare_checks(room, other, end + 1)) {
                return;
            }
            finish(room, end, net::OverEnd);
            return;
        }
    }
    for (int i = 0; i < 2; i++) {
        int next = 0;
        // Checks between the last pass made and the next one are due now; with no next pass known,
        // all that wait are.
        if (!compare_checks(room, i, games[i]->next_pass(&next) ? next : INT_MAX)) {
            return;
        }
    }
    // Both games played through where the stream of the one who left
    // stopped.
    if (room->stopping && limit >= room->stop_at) {
        // stop_at can be negative, as through() can; the end is then given as 0.
        finish(room, std::max(room->stop_at, 0), net::OverGone);
    }
}

// Announces the end and both results to the two players in one text. It is built in full before
// close_room() frees the games it reads.
void Rooms::finish(Room* room, int at, int reason) {
    const CPlayer& one = room->seats[0].game->player();
    const CPlayer& two = room->seats[1].game->player();
    Message over = net::make_message(net::Over);
    over.at = at;
    over.reason = reason;
    std::string lines = net::format_message(over);
    // Worked out once from each player's side, since Outcome() takes the player in question first.
    const int outcome[2] = {Outcome(one, two), Outcome(two, one)};
    std::string summary;
    for (int i = 0; i < 2; i++) {
        const CPlayer& p = room->seats[i].game->player();
        Message r = net::make_message(net::Result);
        r.seat = i + 1;
        r.outcome = outcome[i];
        r.lines = p.PlayField.NumLines;
        r.score = static_cast<int>(p.PlayField.Score);
        r.level = p.PLevel;
        r.pieces = p.PlayField.TotPieces;
        lines += net::format_message(r);
        summary += ", " + player_name(i) + " " + std::to_string(r.score);
    }
    host->log("room " + room->code + ": the game ended at " + when(at) +
              (reason == net::OverGone ? " (a player did not come back)" : "") + summary);
    close_room(room, lines);
}

// Closes the room over a stream that does not hold, with the same reason for both players. A null
// check means that the game itself went astray and explains why.
void Rooms::contradiction(Room* room, int seat, const Check* check) {
    const StreamedPlayer* game = room->seats[seat].game;
    std::string why = player_name(seat) + "'s stream does not give what its client shows";
    if (check != nullptr) {
        const CPlayer& p = game->player();
        why += ": at " + when(check->at) + " its client has score " + std::to_string(check->score) + ", lines " +
               std::to_string(check->lines) + "; its keys give score " +
               std::to_string(static_cast<int>(p.PlayField.Score)) + ", lines " + std::to_string(p.PlayField.NumLines);
    } else {
        why += ": " + game->why_astray();
    }
    host->log("room " + room->code + ": closed: " + why);
    close_room(room, error_line(why));
}

void Rooms::close_room(Room* room, const std::string& lines) {
    for (Seat& s : room->seats) {
        if (s.link != nullptr) {
            Link* link = s.link;
            // The link is forgotten before it is closed, so the closed() that may follow finds
            // nothing and cannot reach the deleted room.
            links.erase(link);
            s.link = nullptr;
            link->close_after(lines);
        }
    }
    delete_room(room);
}

// Frees the room and its games and sends nothing to players; close_room() is the way to end a room
// whose players should be told.
void Rooms::delete_room(Room* room) {
    for (Seat& s : room->seats) {
        if (s.link != nullptr) {
            links.erase(s.link);
        }
        delete s.game;
    }
    away.erase(room);
    // These sets hold bare pointers and must lose the room before it is freed. Its entry in
    // to_play may stay, as play_waiting() passes over it.
    waiting_play.erase(room);
    auto it = rooms.find(room->code);
    if (it != rooms.end() && it->second == room) {
        rooms.erase(it);
        host->room_closed(room->code);
    }
    delete room;
}

void Rooms::seat_lost(Room* room, int seat) {
    if (room->state != Playing) {
        // Nobody has joined: the room goes with its opener.
        delete_room(room);
        return;
    }
    Seat& s = room->seats[seat];
    // During a game the room outlives the connection: its stream, events and token stay for
    // come_back(), and tick() ends the wait.
    s.away_since = host->now_ms();
    away.insert(room);
    Link* other = room->seats[1 - seat].link;
    if (other != nullptr) {
        Message m = net::make_message(net::Away);
        m.seconds = net::ComeBackSeconds;
        other->send(net::format_message(m));
    }
}

void Rooms::tick() {
    const long long now = host->now_ms();
    // Gathered first because refuse() erases from greeting, which must not happen while the loop
    // walks it.
    std::vector<Link*> idle;
    for (Link* link : greeting) {
        if (now - links[link].since_ms >= HelloMs) {
            idle.push_back(link);
        }
    }
    for (Link* link : idle) {
        refuse(link, "nothing said for " + std::to_string(HelloMs / 1000) + " s");
    }

    // Gathered first for the same reason: deleting a room or finishing its game takes it out of
    // away. The break below lists a room once even if both seats have run out.
    std::vector<Room*> expired;
    for (Room* room : away) {
        for (const Seat& s : room->seats) {
            if (s.away_since >= 0 && now - s.away_since >= net::ComeBackSeconds * 1000LL) {
                expired.push_back(room);
                break;
            }
        }
    }
    for (Room* room : expired) {
        Seat* gone = nullptr;
        bool both = true;
        for (Seat& s : room->seats) {
            const bool out = s.away_since >= 0 && now - s.away_since >= net::ComeBackSeconds * 1000LL;
            if (out && gone == nullptr) {
                gone = &s;
            }
            // It is enough that one seat has run out and the other is empty at all: nobody is left
            // to tell the result.
            both = both && s.away_since >= 0;
        }
        if (both) {
            host->log("room " + room->code + ": both players left");
            delete_room(room);
            continue;
        }
        // stop_at is set once. If the remaining stream has not reached it yet, the room stays in
        // away, and later ticks and frames try again.
        if (!room->stopping) {
            room->stopping = true;
            room->stop_at = gone->game->through();
        }
        advance(room);
    }

    // Old rooms and old address buckets are swept at most once a minute.
    if (now - last_sweep >= 60000) {
        last_sweep = now;
        std::vector<Room*> old;
        for (auto& r : rooms) {
            if (r.second->state != Playing && now - r.second->opened_ms >= WaitingMs) {
                old.push_back(r.second);
            }
        }
        for (Room* room : old) {
            close_room(room, error_line("nobody joined room " + room->code + " in an hour"));
        }
        for (auto it = wrong_codes.begin(); it != wrong_codes.end();) {
            RateBucket probe = it->second;
            take_token(&probe, now, WrongCodeBurst, 1000.0 / WrongCodeRefillMs);
            // 9 tokens left after taking one means that the bucket was full at 10, just like a new
            // one, so erasing it forgets nothing. One with 4 tokens gets there after about 36
            // seconds.
            if (probe.tokens >= WrongCodeBurst - 1) {
                it = wrong_codes.erase(it);
            } else {
                ++it;
            }
        }
    }
}
