#include "shell/online_game.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "net/protocol.h"
#include "platform/clock.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/link.h"
#include "shell/gamescreen.h"
#include "shell/online.h"
#include "shell/padmaps.h"
#include "shell/screens.h"
#include "shell/streamed_player.h"

using platform::StreamEvent;

namespace {

const int FieldX[2] = {0, 310};
// A pass of the player's own field that the machine came to this much later
// than it fell due (the game was paused, the machine stalled) is the one
// late pass a game loop makes then, as a stream's "t" says, rather than
// every step that fell due meanwhile.
const int LateSlack = 20;
// Hundredths between two messages saying how far the stream is whole,
// while the field makes no pass to tell of, and between two checks.
const int ThroughEvery = 10;
const int CheckEvery = 100;
// Hundredths between two tries to get back to a lost server.
const int BackEvery = 100;

class OnlineGame {
public:
    explicit OnlineGame(OnlineRoom* r)
        : room(r),
          mine(r->seat - 1),
          theirs(2 - r->seat),
          sent_events(0),
          sent_through(-1),
          sent_pass(-1),
          sent_at(0),
          checked_at(0),
          friend_events(0),
          over_at(-1),
          lost(false),
          lost_since(0),
          next_try(0),
          friend_away(false) {
        UsePadsForOneHuman();
        setcolor(15);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
        DrawPlayerLabel("Player 1", FieldX[0]);
        DrawPlayerLabel("Player 2", FieldX[1]);
        DrawCreditLine();
        for (int i = 0; i < 2; i++) {
            fields[i] = new StreamedPlayer(room->start, FieldX[i], 50);
        }
        SetScreenOneHuman(fields[mine]->player(), &fields[theirs]->player());
    }

    ~OnlineGame() {
        for (StreamedPlayer* f : fields) {
            delete f;
        }
        platform::set_online_note("");
    }

    // Plays to the end, or false with the reason when the game cannot end.
    bool play() {
        for (;;) {
            bool key = wait();
            const int now = game_now();
            follow_own_field(now);
            // After a byte read the look for the next one does not wait.
            while (key) {
                take_key(getch(), now);
                key = kbhit() != 0;
            }
            const platform::LinkState state = platform::link_state();
            read_lines();
            read_network();
            if (!failure.empty()) {
                return false;
            }
            keep_connection(state);
            if (!failure.empty()) {
                return false;
            }
            int end = over_at;
            const bool ending = end >= 0 || end_known(&end);
            // The server ends the game where this machine does only once it
            // has the stream through that hundredth.
            send_stream(now, ending);
            if (ending) {
                finish(end);
                return true;
            }
        }
    }

    const std::string& why_failed() const { return failure; }

    void show_results() const {
        const CPlayer& left = fields[0]->player();
        const CPlayer& right = fields[1]->player();
        const int one = Outcome(left, right);
        const int two = Outcome(right, left);
        ShowGameOverAndRecord(getmaxx() / 2,
                              left.ResultsRecord("Player 1", one) + right.ResultsRecord("Player 2", two));
        left.PrintData("Player 1", one);
        right.PrintData("Player 2", two);
    }

private:
    int game_now() const {
        const long long now = platform::clock_now() - room->started;
        return static_cast<int>(std::max(0LL, std::min<long long>(now, platform::MaxStreamHundredths - 1)));
    }

    // Until the field's next pass can be made, the stream has to be told
    // whole again, or the server tried again; a key or a frame ends it early.
    bool wait() {
        const int now = game_now();
        StreamedPlayer* me = fields[mine];
        int wake = now + 100;
        const int due = me->next_due();
        if (due >= 0) {
            wake = std::min(wake, due + 1);
            wake = std::min(wake, std::max(sent_at + ThroughEvery, now + 1));
        }
        if (lost) {
            wake = std::min(wake, static_cast<int>(next_try - room->started));
        }
        platform::time reading;
        platform::gettime(&reading);
        platform::nextdue(reading, std::max(0, wake - now));
        return kbhit() != 0;
    }

    void add_own(const StreamEvent& e) {
        std::string why;
        if (fields[mine]->add(e, &why)) {
            events[mine].push_back(e);
        }
    }

    // The player's own field never waits for the network: its stream is
    // whole through the hundredth before this one, and what fell due by then
    // is played now.
    void follow_own_field(int now) {
        StreamedPlayer* me = fields[mine];
        if (me->over()) {
            return;
        }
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

    // A game that is over has no events to come.
    void said_over() {
        StreamedPlayer* me = fields[mine];
        std::string why;
        if (me->over() && me->through() < me->end_at()) {
            me->whole_through(me->end_at(), &why);
        }
    }

    void take_key(int byte, int now) {
        StreamedPlayer* me = fields[mine];
        // Bytes outside the player's map change nothing in a game: they
        // stay out of its stream, which has the first keys' bytes.
        const int command = SoloCommand(byte);
        if (me->over() || command < 0) {
            return;
        }
        byte = FirstKeysByte(command);
        StreamEvent key;
        key.kind = StreamEvent::Key;
        key.at = now;
        key.due = 0;
        key.byte = byte;
        add_own(key);
        me->play();
        said_over();
    }

    // Lines read off the link, then those that came with "start".
    void read_network() {
        std::string frame;
        while (failure.empty() && platform::link_receive(&frame)) {
            std::vector<std::string> lines;
            std::string why;
            if (!net::split_frame(frame, &lines, &why)) {
                failure = "the server sent what is no message: " + why;
                return;
            }
            for (const std::string& line : lines) {
                room->lines.push_back(line);
            }
            read_lines();
        }
        fields[theirs]->play();
    }

    void read_lines() {
        while (failure.empty() && !room->lines.empty()) {
            const std::string line = room->lines.front();
            room->lines.pop_front();
            net::Message m;
            std::string why;
            if (net::parse_message(line, &m, &why)) {
                take_message(m);
            }
        }
    }

    void take_message(const net::Message& m) {
        StreamedPlayer* them = fields[theirs];
        std::string why;
        switch (m.kind) {
            case net::Key:
            case net::Quiet:
            case net::Late: {
                std::vector<StreamEvent> list;
                net::message_events(m, &list);
                for (const StreamEvent& e : list) {
                    // Times never go back: all before this hundredth has come.
                    if (e.at - 1 > them->through()) {
                        them->whole_through(e.at - 1, &why);
                    }
                    if (!them->add(e, &why)) {
                        failure = "your friend's stream cannot be played: " + why;
                        return;
                    }
                    events[theirs].push_back(e);
                    friend_events++;
                }
                break;
            }
            case net::Through:
                if (m.at > them->through() && !them->whole_through(m.at, &why)) {
                    failure = "your friend's stream cannot be played: " + why;
                }
                break;
            case net::Away:
                friend_away = true;
                show_note();
                break;
            case net::Here:
                friend_away = false;
                show_note();
                break;
            case net::Over:
                over_at = m.at;
                break;
            case net::Room:
                // Back in the room after losing the server.
                lost = false;
                show_note();
                break;
            case net::Resume:
                sent_events = std::min<int>(m.have, static_cast<int>(events[mine].size()));
                sent_through = -1;
                break;
            case net::Error:
                failure = "the server ended the game: " + m.text;
                break;
            default:
                break;
        }
    }

    void show_note() {
        if (lost) {
            platform::set_online_note("Lost the server - trying to get back to it");
        } else if (friend_away) {
            platform::set_online_note("Your friend's connection was lost - they have " +
                                      std::to_string(static_cast<int>(net::ComeBackSeconds)) + " s to come back");
        } else {
            platform::set_online_note("");
        }
    }

    // A lost server is tried again for as long as a friend would be waited
    // for; after that the game cannot end.
    void keep_connection(platform::LinkState state) {
        const long long clock = platform::clock_now();
        if (!lost && over_at < 0 && (state == platform::LinkClosed || state == platform::LinkNone)) {
            lost = true;
            lost_since = clock;
            next_try = clock;
            lost_why = platform::link_error();
            show_note();
        }
        if (!lost) {
            return;
        }
        if (clock - lost_since >= net::ComeBackSeconds * 100LL) {
            failure = "could not get back to the server in " + std::to_string(static_cast<int>(net::ComeBackSeconds)) +
                      " s (" + lost_why + ")";
            return;
        }
        const platform::LinkState now = platform::link_state();
        if (clock < next_try || now == platform::LinkConnecting || now == platform::LinkOpen) {
            return;
        }
        next_try = clock + BackEvery;
        std::string why;
        if (!platform::link_open(room->server, &why)) {
            lost_why = why;
            return;
        }
        net::Message back = net::make_message(net::Back);
        back.code = room->code;
        back.seat = room->seat;
        back.token = room->token;
        back.have = friend_events;
        platform::link_send(net::format_message(back));
    }

    // What the player's own stream has gained goes to the server at once:
    // the keys with their hundredths, and how far it is whole whenever the
    // field made a pass, or now and then; a check of the field now and then
    // and when its game is over.
    void send_stream(int now, bool all) {
        if (lost || platform::link_state() != platform::LinkOpen) {
            return;
        }
        const StreamedPlayer* me = fields[mine];
        std::string out;
        const std::vector<StreamEvent>& list = events[mine];
        net::Message keys = net::make_message(net::Key);
        keys.byte_count = 0;
        for (; sent_events < static_cast<int>(list.size()); sent_events++) {
            const StreamEvent& e = list[static_cast<size_t>(sent_events)];
            if (e.kind == StreamEvent::Key && keys.byte_count > 0 &&
                (keys.at == e.at && keys.byte_count < net::MaxKeysPerMessage)) {
                keys.bytes[keys.byte_count++] = e.byte;
                continue;
            }
            if (keys.byte_count > 0) {
                out += net::format_message(keys);
                keys.byte_count = 0;
            }
            if (e.kind == StreamEvent::Key) {
                keys.at = e.at;
                keys.bytes[keys.byte_count++] = e.byte;
            } else {
                out += net::format_message(net::event_message(e));
            }
        }
        if (keys.byte_count > 0) {
            out += net::format_message(keys);
        }
        const int through = me->through();
        const bool passed = me->last_pass() > sent_pass;
        if (through > sent_through && (all || passed || me->over() || now - sent_at >= ThroughEvery)) {
            // A check tells of the field after its passes through `through`
            // only: none may have been made after it.
            const bool settled = me->last_pass() <= through;
            if (settled && (me->over() || now - checked_at >= CheckEvery)) {
                net::Message check = net::make_message(net::Check);
                check.at = through;
                check.score = static_cast<int>(me->player().PlayField.Score);
                check.lines = me->player().PlayField.NumLines;
                check.hash = GameHash(me->player());
                out += net::format_message(check);
                checked_at = now;
            } else {
                net::Message whole = net::make_message(net::Through);
                whole.at = through;
                out += net::format_message(whole);
            }
            sent_through = through;
            sent_pass = me->last_pass();
            sent_at = now;
        }
        platform::link_send(out);
    }

    // The first hundredth either game ended at, once both streams are whole
    // through it: as the server sees it, a game is over only once its stream
    // says that nothing before its end is still to come.
    bool end_known(int* end) const {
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
        *end = first;
        return true;
    }

    // Both games played through the end; one played past it is played again
    // from its stream up to it, which may end the other's earlier still.
    void finish(int end) {
        for (int round = 0; round < 4; round++) {
            for (int i = 0; i < 2; i++) {
                if (fields[i]->last_pass() > end) {
                    replay_field(i, end);
                } else {
                    fields[i]->play(end);
                }
            }
            int first = end;
            for (const StreamedPlayer* f : fields) {
                if (f->over() && f->end_at() < first) {
                    first = f->end_at();
                }
            }
            if (first == end) {
                break;
            }
            end = first;
        }
        platform::set_online_note("");
    }

    void replay_field(int i, int end) {
        StreamedPlayer* again = new StreamedPlayer(room->start, FieldX[i], 50);
        std::string why;
        for (const StreamEvent& e : events[i]) {
            again->add(e, &why);
        }
        again->whole_through(std::max(fields[i]->through(), again->through()), &why);
        again->play(end);
        delete fields[i];
        fields[i] = again;
    }

    OnlineRoom* room;
    const int mine;
    const int theirs;
    StreamedPlayer* fields[2];
    // Every event of each stream, to play a field again.
    std::vector<StreamEvent> events[2];
    // How much of the player's own stream the server has been sent.
    int sent_events;
    int sent_through;
    int sent_pass;
    int sent_at;
    int checked_at;
    // The friend's events held, for coming back.
    int friend_events;
    int over_at;
    bool lost;
    long long lost_since;
    long long next_try;
    std::string lost_why;
    bool friend_away;
    std::string failure;
};

}  // namespace

bool PlayOnlineGame(OnlineRoom* room) {
    // The friend is in: the room's code has done its work.
    platform::show_room("", "");
    OnlineGame game(room);
    if (!game.play()) {
        const std::string why = game.why_failed();
        platform::link_close();
        platform::set_online_note("");
        std::fprintf(stderr, "brixel-ai: %s\n", why.c_str());
        clearviewport();
        ShowOnlineProblem("The game could not be finished: " + why);
        return false;
    }
    game.show_results();
    platform::link_close();
    WaitAfterResults();
    return true;
}
