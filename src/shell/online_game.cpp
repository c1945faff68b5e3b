#include "shell/online_game.h"

#include <algorithm>
#include <cstdio>

#include "net/protocol.h"
#include "platform/clock.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/link.h"
#include "platform/replay.h"
#include "shell/gamescreen.h"
#include "shell/online.h"
#include "shell/padmaps.h"
#include "shell/screens.h"

namespace {

// Hundredths between two tries to get back to a lost server.
const int BackEvery = 100;

class OnlineGame {
public:
    explicit OnlineGame(OnlineRoom* r) : room(r), match(r->match), lost(false), lost_since(0), next_try(0) {
        UsePadsForOneHuman();
        SetScreenOneHuman(match.own_game()->player(), &match.friend_game()->player());
    }

    ~OnlineGame() { platform::set_online_note(""); }

    // Plays to the end, or false with the reason when the game cannot end.
    bool play() {
        bool was_away = false;
        for (;;) {
            bool key = wait();
            const int now = game_now();
            match.advance(now);
            // After a byte read the look for the next one does not wait.
            while (key) {
                take_key(getch(), now);
                key = kbhit() != 0;
            }
            const platform::LinkState state = platform::link_state();
            read_network();
            if (match.phase() == OnlineMatch::Failed) {
                failure = match.failure();
                return false;
            }
            keep_connection(state);
            if (!failure.empty()) {
                return false;
            }
            if (match.friend_away() != was_away || (lost && match.connected())) {
                was_away = match.friend_away();
                lost = lost && !match.connected();
                show_note();
            }
            // The server ends the game where this machine does only once it
            // has the stream through that hundredth.
            send_stream(now);
            if (match.phase() == OnlineMatch::Over) {
                return true;
            }
        }
    }

    const std::string& why_failed() const { return failure; }

    void show_results() const {
        const CPlayer& left = match.player(1);
        const CPlayer& right = match.player(2);
        const int one = match.outcome(1);
        const int two = match.outcome(2);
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
        int wake = match.wake_at(now);
        if (lost) {
            wake = std::min(wake, static_cast<int>(next_try - room->started));
        }
        platform::time reading;
        platform::gettime(&reading);
        platform::nextdue(reading, std::max(0, wake - now));
        return kbhit() != 0;
    }

    // Bytes outside the player's map change nothing in a game: they stay out
    // of its stream, which has the first keys' bytes.
    void take_key(int byte, int now) {
        const int command = SoloCommand(byte);
        if (command >= 0) {
            match.key(now, FirstKeysByte(command));
        }
    }

    void read_network() {
        std::string frame;
        while (match.phase() != OnlineMatch::Failed && platform::link_receive(&frame)) {
            match.receive(frame);
        }
    }

    void show_note() {
        if (lost) {
            platform::set_online_note("Lost the server - trying to get back to it");
        } else if (match.friend_away()) {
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
        if (!lost && match.phase() == OnlineMatch::Playing &&
            (state == platform::LinkClosed || state == platform::LinkNone)) {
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
        platform::link_send(match.back_message());
    }

    void send_stream(int now) {
        if (lost || platform::link_state() != platform::LinkOpen) {
            return;
        }
        for (std::string frame = match.take_outgoing(now); !frame.empty(); frame = match.take_outgoing(now)) {
            platform::link_send(frame);
        }
    }

    OnlineRoom* room;
    OnlineMatch& match;
    bool lost;
    long long lost_since;
    long long next_try;
    std::string lost_why;
    std::string failure;
};

}  // namespace

void SetUpOnlineScreen() {
    clearviewport();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    DrawPlayerLabel("Player 1", SeatFieldX(1));
    DrawPlayerLabel("Player 2", SeatFieldX(2));
    DrawCreditLine();
}

bool PlayOnlineGame(OnlineRoom* room) {
    // The friend is in: the room's code has done its work.
    platform::show_room("", "");
    OnlineGame game(room);
    if (!game.play()) {
        // A game that could not end is no replay.
        platform::KeyStream unfinished;
        std::string ignored;
        platform::end_stream(&unfinished, &ignored);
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
