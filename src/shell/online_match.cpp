#include "shell/online_match.h"

#include <algorithm>

#include "shell/gamescreen.h"

using net::Message;
using platform::StreamEvent;

namespace {

// A pass of the own field that the client came to this much later than it
// fell due (the game was paused, the machine stalled) is the one late pass
// a game loop makes then, as a stream's "t" says, rather than every step
// that fell due meanwhile.
const int LateSlack = 20;
// Hundredths between two messages saying how far the stream is whole while
// the field makes no pass to tell of, which is also when a check goes: the
// friend's field needs word only of the passes, the end of the game comes
// from a pass or a key, and a server with thousands of rooms relays every
// line.
const int ThroughEvery = 100;
const int CheckEvery = net::CheckHundredths;

}  // namespace

int SeatFieldX(int seat) { return seat == 2 ? 310 : 0; }

OnlineMatch::OnlineMatch(bool show)
    : shown(show),
      stage(Asking),
      own_seat(1),
      start_reading(0),
      away(false),
      lost(false),
      fields{nullptr, nullptr},
      sent_events(0),
      sent_through(-1),
      sent_pass(-1),
      sent_at(0),
      checked_at(0),
      end(-1),
      reason(net::OverEnd),
      final_players{nullptr, nullptr},
      heard{false, false},
      differs(false) {}

OnlineMatch::~OnlineMatch() {
    for (int i = 0; i < 2; i++) {
        if (final_players[i] != fields[i]) {
            delete final_players[i];
        }
        delete fields[i];
    }
}

std::string OnlineMatch::open_message() const { return net::format_message(net::make_message(net::Open)); }

std::string OnlineMatch::join_message(const std::string& code) const {
    Message m = net::make_message(net::Join);
    m.code = net::code_as_typed(code);
    return net::format_message(m);
}

std::string OnlineMatch::back_message() {
    lost = true;
    outgoing.clear();
    Message m = net::make_message(net::Back);
    m.code = room_code;
    m.seat = own_seat;
    m.token = room_token;
    m.have = static_cast<int>(events[2 - own_seat].size());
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
        fail("the server sent what is no message: " + why);
        return false;
    }
    for (const std::string& line : lines) {
        if (!receive_line(line)) {
            return false;
        }
    }
    return true;
}

bool OnlineMatch::receive_line(const std::string& line) {
    Message m;
    std::string why;
    if (!net::parse_message(line, &m, &why) || !net::sent_by_server(m.kind)) {
        fail("the server sent what this client does not understand: " + line.substr(0, 40));
        return false;
    }
    switch (m.kind) {
        case net::Room:
            room_code = m.code;
            own_seat = m.seat;
            room_token = m.token;
            if (stage == Asking) {
                stage = Waiting;
            }
            // Back in the room after losing the server: a game's stream goes
            // on once the server says how much of it came.
            if (stage != Playing) {
                lost = false;
            }
            break;
        case net::Start:
            begin(m.start);
            break;
        case net::Resume:
            lost = false;
            sent_events = std::min<int>(m.have, static_cast<int>(events[own_seat - 1].size()));
            sent_through = -1;
            outgoing.clear();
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
            fail("the server ended the game: " + m.text);
            break;
        default:
            if (!friend_message(m)) {
                return false;
            }
            break;
    }
    return stage != Failed;
}

void OnlineMatch::begin(int start) {
    if (fields[0] != nullptr) {
        return;
    }
    start_reading = start;
    for (int i = 0; i < 2; i++) {
        fields[i] = new StreamedPlayer(start, SeatFieldX(i + 1), 50, shown);
    }
    stage = Playing;
}

bool OnlineMatch::friend_message(const Message& m) {
    StreamedPlayer* them = fields[2 - own_seat];
    if (them == nullptr) {
        fail("the friend's stream came before the game began");
        return false;
    }
    if (stage != Playing) {
        return true;
    }
    std::string why;
    if (m.kind == net::Through) {
        if (m.at > them->through() && !them->whole_through(m.at, &why)) {
            fail("your friend's stream cannot be played: " + why);
            return false;
        }
    } else {
        std::vector<StreamEvent> list;
        net::message_events(m, &list);
        for (const StreamEvent& e : list) {
            if (!them->add(e, &why)) {
                fail("your friend's stream cannot be played: " + why);
                return false;
            }
            events[2 - own_seat].push_back(e);
        }
    }
    them->play();
    settle();
    return true;
}

void OnlineMatch::add_own(const StreamEvent& e) {
    std::string why;
    if (fields[own_seat - 1]->add(e, &why)) {
        events[own_seat - 1].push_back(e);
    }
}

// A game that is over has no events to come.
void OnlineMatch::said_over() {
    StreamedPlayer* me = fields[own_seat - 1];
    std::string why;
    if (me->over() && me->through() < me->end_at()) {
        me->whole_through(me->end_at(), &why);
    }
}

void OnlineMatch::key(int now, int byte) {
    advance(now);
    StreamedPlayer* me = stage == Playing ? fields[own_seat - 1] : nullptr;
    if (me == nullptr || me->over()) {
        return;
    }
    StreamEvent e;
    e.kind = StreamEvent::Key;
    e.at = now;
    e.due = 0;
    e.byte = byte;
    add_own(e);
    me->play();
    said_over();
    settle();
}

// The own stream is whole through the hundredth before this one, and what
// fell due by then is played now.
void OnlineMatch::advance(int now) {
    if (stage != Playing) {
        return;
    }
    StreamedPlayer* me = fields[own_seat - 1];
    if (!me->over()) {
        const int due = me->next_due();
        if (due >= 0 && due < now - 1 - LateSlack) {
            StreamEvent late;
            late.kind = StreamEvent::Late;
            late.due = due;
            late.at = now - 1;
            late.byte = 0;
            add_own(late);
        }
        std::string why;
        if (now - 1 > me->through()) {
            me->whole_through(now - 1, &why);
        }
        me->play();
        said_over();
    }
    settle();
}

// The first hundredth either game ended at, once both streams are whole
// through it: as the server sees it, a game is over only once its stream
// says that nothing before its end is still to come.
bool OnlineMatch::end_known(int* at) const {
    int first = -1;
    for (const StreamedPlayer* f : fields) {
        if (f->over() && f->through() >= f->end_at() && (first < 0 || f->end_at() < first)) {
            first = f->end_at();
        }
    }
    if (first < 0) {
        return false;
    }
    for (const StreamedPlayer* f : fields) {
        if (f->through() < first) {
            return false;
        }
    }
    *at = first;
    return true;
}

void OnlineMatch::settle() {
    int at = 0;
    if (stage == Playing && end_known(&at)) {
        conclude(at, net::OverEnd);
    }
}

// A seat's game played through `at`: the field itself when it has not gone
// past, else played again from its stream.
StreamedPlayer* OnlineMatch::played_through(int index, int at) {
    StreamedPlayer* field = fields[index];
    if (field->last_pass() <= at && !(field->over() && field->end_at() > at)) {
        field->play(at);
        return field;
    }
    StreamedPlayer* again = new StreamedPlayer(start_reading, SeatFieldX(index + 1), 50, shown);
    std::string why;
    for (const StreamEvent& e : events[index]) {
        again->add(e, &why);
    }
    again->whole_through(std::max(field->through(), again->through()), &why);
    again->play(at);
    return again;
}

// Both games played through the end; one played past it is played again up
// to it, which may end the other's earlier still.
void OnlineMatch::conclude(int at, int why) {
    if (stage == Over) {
        // The server's word on a game this client ended itself.
        if (at != end || why != reason) {
            differs = true;
            fail("the server ended the game elsewhere");
        }
        return;
    }
    if (fields[0] == nullptr) {
        fail("the game ended before it began");
        return;
    }
    for (int round = 0; round < 4; round++) {
        int first = at;
        for (int i = 0; i < 2; i++) {
            if (final_players[i] != fields[i]) {
                delete final_players[i];
            }
            final_players[i] = played_through(i, at);
            if (final_players[i]->over() && final_players[i]->end_at() < first) {
                first = final_players[i]->end_at();
            }
        }
        if (first == at) {
            break;
        }
        at = first;
    }
    end = at;
    reason = why;
    stage = Over;
    for (const Message& m : results) {
        result(m);
    }
}

const CPlayer& OnlineMatch::player(int seat) const { return final_players[seat - 1]->player(); }

int OnlineMatch::outcome(int seat) const { return Outcome(player(seat), player(3 - seat)); }

void OnlineMatch::result(const Message& m) {
    if (m.seat != 1 && m.seat != 2) {
        return;
    }
    if (stage != Over) {
        results.push_back(m);
        return;
    }
    const CPlayer& p = player(m.seat);
    const bool same = m.outcome == outcome(m.seat) && m.lines == p.PlayField.NumLines &&
                      m.score == static_cast<int>(p.PlayField.Score) && m.level == p.PLevel &&
                      m.pieces == p.PlayField.TotPieces;
    heard[m.seat - 1] = true;
    differs = differs || !same;
}

// What the own stream has gained: the keys with their hundredths, and how
// far it is whole whenever the field made a pass, or now and then; a check
// of the field now and then and when its game is over.
void OnlineMatch::write_stream(int now) {
    const StreamedPlayer* me = fields[own_seat - 1];
    const std::vector<StreamEvent>& list = events[own_seat - 1];
    Message keys = net::make_message(net::Key);
    keys.byte_count = 0;
    for (; sent_events < static_cast<int>(list.size()); sent_events++) {
        const StreamEvent& e = list[static_cast<size_t>(sent_events)];
        if (e.kind == StreamEvent::Key && keys.byte_count > 0 && keys.at == e.at &&
            keys.byte_count < net::MaxKeysPerMessage) {
            keys.bytes[keys.byte_count++] = e.byte;
            continue;
        }
        if (keys.byte_count > 0) {
            outgoing += net::format_message(keys);
            keys.byte_count = 0;
        }
        if (e.kind == StreamEvent::Key) {
            keys.at = e.at;
            keys.bytes[keys.byte_count++] = e.byte;
        } else {
            outgoing += net::format_message(net::event_message(e));
        }
    }
    if (keys.byte_count > 0) {
        outgoing += net::format_message(keys);
    }
    const int through = me->through();
    const bool passed = me->last_pass() > sent_pass;
    // Once the friend's game is over, the game ends as soon as both know
    // this stream is whole that far.
    const bool friend_over = fields[2 - own_seat]->over();
    if (through <= sent_through ||
        !(stage == Over || passed || me->over() || friend_over || now - sent_at >= ThroughEvery)) {
        return;
    }
    // A check tells of the field after its passes through `through` only:
    // none may have been made after it.
    const bool settled = me->last_pass() <= through;
    if (settled && (me->over() || now - checked_at >= CheckEvery)) {
        Message check = net::make_message(net::Check);
        check.at = through;
        check.score = static_cast<int>(me->player().PlayField.Score);
        check.lines = me->player().PlayField.NumLines;
        check.hash = GameHash(me->player());
        outgoing += net::format_message(check);
        checked_at = now;
    } else {
        Message whole = net::make_message(net::Through);
        whole.at = through;
        outgoing += net::format_message(whole);
    }
    sent_through = through;
    sent_pass = me->last_pass();
    sent_at = now;
}

std::string OnlineMatch::take_outgoing(int now) {
    if (lost || fields[0] == nullptr || (stage != Playing && stage != Over)) {
        return "";
    }
    if (outgoing.empty()) {
        write_stream(now);
    }
    size_t cut = outgoing.size();
    if (cut > net::MaxFrameBytes) {
        cut = outgoing.rfind('\n', net::MaxFrameBytes - 1) + 1;
    }
    const std::string frame = outgoing.substr(0, cut);
    outgoing.erase(0, cut);
    return frame;
}

int OnlineMatch::wake_at(int now) const {
    int wake = now + 100;
    if (stage != Playing) {
        return wake;
    }
    const int due = fields[own_seat - 1]->next_due();
    if (due >= 0) {
        wake = std::min(wake, due + 1);
        wake = std::min(wake, std::max(sent_at + ThroughEvery, now + 1));
    }
    return wake;
}
