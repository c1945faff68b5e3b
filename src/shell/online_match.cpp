#include "shell/online_match.h"

#include <algorithm>

#include "shell/gamescreen.h"

using net::Message;
using platform::StreamEvent;

int SeatFieldX(int seat) { return seat == 2 ? 310 : 0; }

OnlineMatch::OnlineMatch()
    : stage(Asking),
      own_seat(0),
      start_reading(0),
      away(false),
      own(nullptr),
      other(nullptr),
      last_mark(-1),
      last_check(-1),
      last_said(false),
      end(-1),
      reason(net::OverEnd),
      final_players{nullptr, nullptr},
      agreed(false),
      key_open(false),
      friend_end_told(false) {}

OnlineMatch::~OnlineMatch() {
    for (StreamedPlayer* p : final_players) {
        if (p != own && p != other) {
            delete p;
        }
    }
    delete own;
    delete other;
}

std::string OnlineMatch::open_message() const { return net::format_message(net::make_message(net::Open)); }

std::string OnlineMatch::join_message(const std::string& code) const {
    Message m = net::make_message(net::Join);
    m.code = net::code_as_typed(code);
    return net::format_message(m);
}

std::string OnlineMatch::back_message() {
    key_open = false;
    Message m = net::make_message(net::Back);
    m.code = room_code;
    m.seat = own_seat;
    m.token = token;
    m.have = static_cast<int>(friend_events.size());
    // What was waiting for the lost connection is sent again after resume.
    outgoing.clear();
    return net::format_message(m);
}

void OnlineMatch::fail(const std::string& why) {
    if (stage != Over) {
        stage = Failed;
    }
    if (failed.empty()) {
        failed = why;
    }
}

bool OnlineMatch::receive(const std::string& frame) {
    std::vector<std::string> lines;
    std::string why;
    if (!net::split_frame(frame, &lines, &why)) {
        fail("the server sent " + why);
        return false;
    }
    for (const std::string& line : lines) {
        Message m;
        if (!net::parse_message(line, &m, &why) || !net::sent_by_server(m.kind)) {
            fail("the server sent what this client does not understand: " + line.substr(0, 40));
            return false;
        }
        switch (m.kind) {
            case net::Room:
                room_code = m.code;
                own_seat = m.seat;
                token = m.token;
                if (stage == Asking) {
                    stage = Waiting;
                }
                break;
            case net::Start:
                begin(m.start);
                break;
            case net::Resume:
                resend_from(m.have);
                break;
            case net::Away:
                away = true;
                break;
            case net::Here:
                away = false;
                break;
            case net::Over:
                conclude(m.at, m.reason);
                break;
            case net::Result:
                result(m);
                break;
            case net::Error:
                fail(m.text);
                break;
            default:
                friend_message(m);
                break;
        }
        if (stage == Failed) {
            return false;
        }
    }
    return true;
}

void OnlineMatch::begin(int start) {
    if (own != nullptr) {
        return;
    }
    start_reading = start;
    own = new StreamedPlayer(start, SeatFieldX(own_seat), 50);
    other = new StreamedPlayer(start, SeatFieldX(3 - own_seat), 50);
    stage = Playing;
}

void OnlineMatch::friend_message(const Message& m) {
    if (other == nullptr) {
        fail("the friend's stream came before the game began");
        return;
    }
    std::string why;
    if (m.kind == net::Through) {
        if (!other->whole_through(m.at, &why)) {
            fail("the friend's stream: " + why);
            return;
        }
    } else {
        std::vector<StreamEvent> events;
        net::message_events(m, &events);
        for (const StreamEvent& e : events) {
            if (!other->add(e, &why)) {
                fail("the friend's stream: " + why);
                return;
            }
            friend_events.push_back(e);
        }
    }
    if (stage == Playing) {
        other->play();
        // The friend's game has ended: the server and the friend need to
        // know how far this stream is whole to end the game for both.
        if (other->over() && !friend_end_told) {
            friend_end_told = true;
            last_check = -net::CheckHundredths;
        }
        settle_end();
    }
}

void OnlineMatch::send(const Message& m) {
    flush_key();
    outgoing += net::format_message(m);
}

// Bytes read in one hundredth (an arrow key's two) go in one k.
void OnlineMatch::send_key(int at, int byte) {
    if (key_open && (key_line.at != at || key_line.byte_count == net::MaxKeysPerMessage)) {
        flush_key();
    }
    if (!key_open) {
        key_line = net::make_message(net::Key);
        key_line.at = at;
        key_open = true;
    }
    key_line.bytes[key_line.byte_count++] = byte;
}

void OnlineMatch::flush_key() {
    if (key_open) {
        key_open = false;
        outgoing += net::format_message(key_line);
    }
}

void OnlineMatch::key(int now, int byte) {
    if (stage != Playing || own->over()) {
        return;
    }
    advance(now);
    if (own->over()) {
        return;
    }
    const StreamEvent e = {StreamEvent::Key, now, 0, byte};
    std::string why;
    if (!own->add(e, &why)) {
        return;
    }
    own_events.push_back(e);
    own->play();
    send_key(now, byte);
    last_mark = std::max(last_mark, now - 1);
    settle_end();
}

void OnlineMatch::advance(int now) {
    if (stage != Playing || now < 1) {
        return;
    }
    std::string why;
    if (own->through() < now - 1 && !own->over()) {
        own->whole_through(now - 1, &why);
        own->play();
    }
    // An end read with a key: its hundredth is whole, nothing follows.
    if (own->over() && own->through() < own->end_at()) {
        own->whole_through(own->end_at(), &why);
    }
    const int through = own->through();
    if (last_said || through < 0) {
        settle_end();
        return;
    }
    // The server compares its play of the stream with the game here; once
    // the game is over, once more where it ended.
    // A check tells of the field after its passes through `through` only: a
    // key read after it (sent already) waits for the next.
    const bool settled = own->last_pass() <= through;
    if (settled && (own->over() || through - last_check >= net::CheckHundredths)) {
        Message c = net::make_message(net::Check);
        c.at = through;
        c.score = static_cast<int>(own->player().PlayField.Score);
        c.lines = own->player().PlayField.NumLines;
        c.hash = GameHash(own->player());
        send(c);
        last_check = through;
        last_mark = through;
        last_said = own->over();
    }
    settle_end();
}

std::string OnlineMatch::take_outgoing() {
    flush_key();
    size_t cut = outgoing.size();
    if (cut > net::MaxFrameBytes) {
        cut = outgoing.rfind('\n', net::MaxFrameBytes - 1) + 1;
    }
    const std::string frame = outgoing.substr(0, cut);
    outgoing.erase(0, cut);
    return frame;
}

// The game ends here as soon as it is known where: at the first end of
// either game, once the other game's stream is whole that far.
void OnlineMatch::settle_end() {
    if (stage != Playing) {
        return;
    }
    const int mine = own->over() ? own->end_at() : -1;
    const int theirs = other->over() ? other->end_at() : -1;
    if (mine < 0 && theirs < 0) {
        return;
    }
    if (mine >= 0 && (theirs < 0 || mine <= theirs)) {
        if (theirs >= 0 || other->through() >= mine) {
            conclude(mine, net::OverEnd);
        }
        return;
    }
    if (own->through() >= theirs) {
        conclude(theirs, net::OverEnd);
    }
}

// A game played through `at`: the one played so far when it has not gone
// past, else played again from its stream.
static StreamedPlayer* PlayedThrough(StreamedPlayer* game, const std::vector<StreamEvent>& stream, int start, int x,
                                     int at) {
    if (game->last_pass() <= at && !(game->over() && game->end_at() > at)) {
        game->play(at);
        return game;
    }
    StreamedPlayer* again = new StreamedPlayer(start, x, 50);
    std::string why;
    for (const StreamEvent& e : stream) {
        if (e.at > at || !again->add(e, &why)) {
            break;
        }
    }
    again->whole_through(at, &why);
    again->play(at);
    return again;
}

void OnlineMatch::conclude(int at, int why) {
    if (stage == Over) {
        // The server's word on a game this client ended itself.
        if (at != end || why != reason) {
            agreed = false;
            fail("the server ended the game elsewhere");
        }
        return;
    }
    if (own == nullptr) {
        fail("the game ended before it began");
        return;
    }
    end = at;
    reason = why;
    const int other_seat = 3 - own_seat;
    final_players[own_seat - 1] = PlayedThrough(own, own_events, start_reading, SeatFieldX(own_seat), at);
    final_players[other_seat - 1] = PlayedThrough(other, friend_events, start_reading, SeatFieldX(other_seat), at);
    stage = Over;
    // The friend and the server may not know yet that this stream is whole
    // that far; they end the game when they do.
    if (own->through() > last_mark) {
        Message a = net::make_message(net::Through);
        a.at = own->through();
        send(a);
        last_mark = a.at;
    }
    for (const Message& m : results) {
        result(m);
    }
}

const CPlayer& OnlineMatch::player(int seat) const { return final_players[seat - 1]->player(); }

int OnlineMatch::outcome(int seat) const { return Outcome(player(seat), player(3 - seat)); }

void OnlineMatch::result(const Message& m) {
    if (stage != Over) {
        results.push_back(m);
        return;
    }
    const CPlayer& p = player(m.seat);
    const bool same = m.outcome == outcome(m.seat) && m.lines == p.PlayField.NumLines &&
                      m.score == static_cast<int>(p.PlayField.Score) && m.level == p.PLevel &&
                      m.pieces == p.PlayField.TotPieces;
    if (m.seat == 1) {
        agreed = same;
    } else {
        agreed = agreed && same;
    }
}

void OnlineMatch::resend_from(int have) {
    outgoing.clear();
    key_open = false;
    for (size_t i = static_cast<size_t>(std::max(0, have)); i < own_events.size(); i++) {
        send(net::event_message(own_events[i]));
    }
    if (own != nullptr && own->through() >= 0) {
        Message a = net::make_message(net::Through);
        a.at = own->through();
        send(a);
        last_mark = a.at;
    }
}
