// The rooms without the network: players open and join rooms, their streams
// are relayed and played, the game ends as both streams say, a client that
// shows what its keys cannot give ends the room, and bad input, guessed
// codes, floods and silence close only the connection they come from.
#include "server/rooms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "shell/gamescreen.h"
#include "shell/streamed_player.h"

namespace {

using net::Message;
using platform::StreamEvent;

// Nothing here moves by itself: the clock stands still until a test sets now, and the generator
// has a fixed seed. A run therefore gives the same room codes and tokens each time, and a timeout
// falls on the exact millisecond the test chooses.
class FakeHost : public RoomHost {
public:
    FakeHost() : now(1000000), random(7) {}
    long long now_ms() override { return now; }
    // In hundredths of a second: 4320000 + 204000 + 5678 = 4529678, which is 12:34:56.78. The
    // constant Start below must stay equal to it, since the bots and the replays begin from Start
    // while the rooms ask this host.
    int time_of_day() override { return 12 * 360000 + 34 * 6000 + 5678; }
    void random_bytes(unsigned char* bytes, int count) override {
        for (int i = 0; i < count; i++) {
            // The cast keeps the low 8 bits of each 32-bit number, so one draw is spent per byte.
            bytes[i] = static_cast<unsigned char>(random());
        }
    }
    void log(const std::string& line) override { logged.push_back(line); }
    // With false the rooms play a game while its message is being received. With true the games
    // wait until play_waiting() is called.
    bool play_later() override { return later; }
    bool later = false;
    long long now;
    std::mt19937 random;
    std::vector<std::string> logged;
};

// Stands for one connection and checks the server's side of it: whatever is sent must come before
// the close, split into proper lines, parse, and be of a kind that a server may send. What passes
// is kept for the tests to look through.
class FakeLink : public Link {
public:
    explicit FakeLink(const std::string& a = "192.0.2.1") : from(a), is_closed(false) {}
    void send(const std::string& lines) override {
        EXPECT_FALSE(is_closed) << "sent to a closed link";
        take(lines);
    }
    // Closing twice fails the test as much as sending after a close does. The last lines are kept
    // as usual, so error() can still give the reason for the close.
    void close_after(const std::string& lines) override {
        EXPECT_FALSE(is_closed);
        take(lines);
        is_closed = true;
    }
    const std::string& address() const override { return from; }

    // Gives copies in the order of arrival, so [0] is the first of its kind and the result may
    // outlive later messages.
    std::vector<Message> of_kind(net::MessageKind kind) const {
        std::vector<Message> found;
        for (const Message& m : got) {
            if (m.kind == kind) {
                found.push_back(m);
            }
        }
        return found;
    }
    bool has(net::MessageKind kind) const { return !of_kind(kind).empty(); }
    // The text of the latest error. It is empty when none came, so a search for an expected phrase
    // then fails instead of reading past the end.
    std::string error() const {
        const std::vector<Message> errors = of_kind(net::Error);
        return errors.empty() ? std::string() : errors.back().text;
    }

    std::string from;
    bool is_closed;
    std::vector<Message> got;
    std::vector<std::string> lines;

private:
    // An ASSERT leaves this function alone, not the test: the rest of a frame with a bad line is
    // dropped and the failure is recorded. got and lines grow together, so the same index is the
    // same message in both.
    void take(const std::string& text) {
        std::vector<std::string> split;
        std::string why;
        ASSERT_TRUE(net::split_frame(text, &split, &why)) << why << ": " << text;
        for (const std::string& line : split) {
            Message m;
            ASSERT_TRUE(net::parse_message(line, &m, &why)) << why << ": " << line;
            EXPECT_TRUE(net::sent_by_server(m.kind)) << line;
            got.push_back(m);
            lines.push_back(line);
        }
    }
};

// A player's client: its own game played live from the keys a seeded
// script gives, the stream it sends, and that stream kept.
class Bot {
public:
    // A last_mark of -1 means that nothing has been said whole yet. The first mark then comes at h
    // = 25, for hundredth 24, and the next at h = 50, for 49.
    Bot(int start, int x, unsigned seed, bool drops) : game(start, x, 50), random(seed), drops(drops), last_mark(-1) {}

    // The messages for hundredth h: a key now and then, and word that the
    // stream is whole through the hundredth before, every quarter second.
    std::string at(int h, bool check = false) {
        std::string lines;
        std::string why;
        // The bot's game is told what the server will be told: no more keys will come through h -
        // 1. That lets play() go that far.
        if (h > 0 && game.through() < h - 1) {
            EXPECT_TRUE(game.whole_through(h - 1, &why)) << why;
        }
        game.play();
        // A check is of the game after its passes through h - 1, before
        // any pass at h.
        if (h > 0 && (check || h - 1 - last_mark >= 25)) {
            last_mark = h - 1;
            Message a = net::make_message(check ? net::Check : net::Through);
            a.at = h - 1;
            if (check) {
                // The score, the lines and the hash are taken from the bot's own game, so an
                // honest bot's check agrees with a replay of its keys.
                a.score = static_cast<int>(game.player().PlayField.Score);
                a.lines = game.player().PlayField.NumLines;
                a.hash = GameHash(game.player());
            }
            lines += net::format_message(a);
        }
        // A finished game sends no more keys, but its marks go on, so the other side can still
        // tell that the stream has reached this far.
        if (game.over()) {
            return lines;
        }
        // About one key in 40 hundredths, or 0.4 s. With drops set, a third of the keys are the
        // space bar. Without it the test for a drop draws no random number, so one seed gives two
        // different scripts.
        if (random() % 40 == 0) {
            static const int Moves[] = {75, 77, 'x', 72, 80, 'z'};
            const int byte = drops && random() % 3 == 0 ? ' ' : Moves[random() % 6];
            Message k = net::make_message(net::Key);
            k.at = h;
            // The arrow codes 72, 75, 77 and 80 go out as two bytes, 0 and then the code. A 75 at
            // hundredth 430 becomes \"k 430 0 75\", while x, z and space are one byte each.
            if (byte != 'x' && byte != ' ' && byte != 'z') {
                k.bytes[k.byte_count++] = 0;
            }
            k.bytes[k.byte_count++] = byte;
            std::vector<StreamEvent> events;
            // The bot plays the events taken from the very message it sends, not the byte it
            // chose. Its game and the receiver's thus start from the same reading of the line.
            net::message_events(k, &events);
            for (const StreamEvent& e : events) {
                EXPECT_TRUE(game.add(e, &why)) << why;
                stream.push_back(e);
            }
            game.play();
            // The key of h follows the mark of h - 1 in the same frame. A key in a hundredth
            // already said whole would be refused.
            lines += net::format_message(k);
        }
        return lines;
    }

    StreamedPlayer game;
    std::mt19937 random;
    bool drops;
    int last_mark;
    // All the events made so far, including those handed to a link that no longer reaches the
    // server. Tests that lose a connection must cut it themselves.
    std::vector<StreamEvent> stream;
};

// The stream's game played on its own through `at`.
CPlayer PlayedThrough(int start, int x, const std::vector<StreamEvent>& stream, int at) {
    StreamedPlayer p(start, x, 50);
    std::string why;
    for (const StreamEvent& e : stream) {
        if (e.at <= at) {
            EXPECT_TRUE(p.add(e, &why)) << why;
        }
    }
    EXPECT_TRUE(p.whole_through(at, &why)) << why;
    p.play();
    return p.player();
}

// The rooms keep a pointer to the host, so host is declared before rooms: it is then made first
// and destroyed last.
class RoomsTest : public ::testing::Test {
protected:
    RoomsTest() : rooms(&host) {}

    void say(FakeLink* link, const std::string& frame) { rooms.received(link, frame); }

    // Opens a room on one link and joins it on the other; the code.
    std::string pair(FakeLink* one, FakeLink* two) {
        rooms.opened(one);
        say(one, "open 1\n");
        EXPECT_EQ(one->of_kind(net::Room).size(), 1u);
        const Message room = one->of_kind(net::Room)[0];
        EXPECT_EQ(room.seat, 1);
        rooms.opened(two);
        say(two, "join 1 " + room.code + "\n");
        EXPECT_TRUE(one->has(net::Start));
        EXPECT_TRUE(two->has(net::Start));
        return room.code;
    }

    // Plays both bots hundredth by hundredth until the room has ended or
    // `until`; the server's clock keeps pace.
    void play(FakeLink* one, Bot* a, FakeLink* two, Bot* b, int from, int until, int check_every = 0) {
        for (int h = from; h <= until && !one->is_closed && !two->is_closed; h++) {
            host.now = start_ms + 10LL * h;
            const bool check = check_every > 0 && h % check_every == 0;
            // Both bots step before either frame is sent, so the two games stay at the same
            // hundredth even if the first frame ends the room.
            const std::string la = a->at(h, check);
            const std::string lb = b->at(h, check);
            if (!la.empty()) {
                say(one, la);
            }
            // Player 1's frame may have closed both links. The loop's own test comes too late for
            // that, so it is repeated here.
            if (!lb.empty() && !two->is_closed) {
                say(two, lb);
            }
            // Takes up whatever games are waiting, without a limit, before the timers run. With a
            // host that plays at once there is nothing left to do.
            rooms.play_waiting(SIZE_MAX);
            rooms.tick();
        }
    }

    FakeHost host;
    Rooms rooms;
    // Equal to the first value of FakeHost's clock, so a room paired before the clock moves has
    // its hundredth 0 here.
    long long start_ms = 1000000;
};

const int Start = 12 * 360000 + 34 * 6000 + 5678;

TEST_F(RoomsTest, TwoPlayersPlayToTheEndTheServerAnnouncesTheGamesOwnOutcome) {
    FakeLink one, two;
    const std::string code = pair(&one, &two);
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(two.of_kind(net::Room)[0].seat, 2);
    EXPECT_EQ(one.of_kind(net::Start)[0].start, Start);

    // The replays below must be given the same start and x as these bots. With drops the fields
    // fill up, so the game ends long before the limit of 200000 hundredths, which is 2000 s.
    Bot a(Start, 0, 11, true), b(Start, 310, 12, true);
    play(&one, &a, &two, &b, 0, 200000, 100);
    ASSERT_TRUE(one.is_closed && two.is_closed);
    ASSERT_TRUE(one.has(net::Over)) << one.error();
    const Message over = one.of_kind(net::Over)[0];
    EXPECT_EQ(over.reason, net::OverEnd);
    // The first game to end ends both.
    const int end_a = a.game.over() ? a.game.end_at() : 1 << 30;
    const int end_b = b.game.over() ? b.game.end_at() : 1 << 30;
    EXPECT_EQ(over.at, std::min(end_a, end_b));

    // Both games are cut at the announced hundredth. A bot may have stepped further before its
    // link was closed, and those keys must not count.
    const CPlayer pa = PlayedThrough(Start, 0, a.stream, over.at);
    const CPlayer pb = PlayedThrough(Start, 310, b.stream, over.at);
    for (FakeLink* link : {&one, &two}) {
        const std::vector<Message> results = link->of_kind(net::Result);
        ASSERT_EQ(results.size(), 2u);
        const CPlayer* players[2] = {&pa, &pb};
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(results[i].seat, i + 1);
            // The outcome is seen from seat i + 1: for i = 0 the other player is players[1], and
            // for i = 1 it is players[0].
            EXPECT_EQ(results[i].outcome, Outcome(*players[i], *players[1 - i]));
            EXPECT_EQ(results[i].score, static_cast<int>(players[i]->PlayField.Score));
            EXPECT_EQ(results[i].lines, players[i]->PlayField.NumLines);
            EXPECT_EQ(results[i].level, players[i]->PLevel);
            EXPECT_EQ(results[i].pieces, players[i]->PlayField.TotPieces);
        }
    }
    // Each got the other's stream as it was sent.
    int keys = 0;
    for (const Message& m : two.of_kind(net::Key)) {
        keys += m.byte_count;
    }
    EXPECT_GT(keys, 0);
    EXPECT_EQ(rooms.room_count(), 0u);
}

// A host that plays the games later gets every relay out first, and the
// games it then plays end where and as they would have at once.
TEST_F(RoomsTest, GamesPlayedLaterRelayFirstAndEndTheSame) {
    Message ended[2];
    std::vector<Message> results[2];
    for (int later = 0; later < 2; later++) {
        SCOPED_TRACE(later);
        host.later = later == 1;
        FakeLink one, two;
        pair(&one, &two);
        Bot a(Start, 0, 41, true), b(Start, 310, 42, true);
        play(&one, &a, &two, &b, 0, 99, 50);
        // Player 1's next key reaches Player 2 before its game is played.
        int h = 100;
        // Player 1 goes on alone until a frame holds a key. A mark may come first in the frame, so
        // the key line is looked for at its start and after a line end.
        for (;; h++) {
            host.now = start_ms + 10LL * h;
            const std::string frame = a.at(h);
            const size_t keys = two.of_kind(net::Key).size();
            if (!frame.empty()) {
                say(&one, frame);
            }
            if (frame.compare(0, 2, "k ") == 0 || frame.find("\nk ") != std::string::npos) {
                EXPECT_EQ(two.of_kind(net::Key).size(), keys + 1);
                // A limit of 0 leaves the work undone and the answer shows what waits: 1 for this
                // room when games are played later, 0 when the key was played on arrival.
                EXPECT_EQ(rooms.play_waiting(0), later == 1 ? 1u : 0u);
                break;
            }
        }
        // Player 2 catches up one hundredth at a time through h. Skipping to h would leave out
        // draws from its script, and its keys would then differ from those of an unbroken run.
        for (int i = 100; i <= h; i++) {
            const std::string frame = b.at(i);
            if (!frame.empty()) {
                say(&two, frame);
            }
        }
        play(&one, &a, &two, &b, h + 1, 200000, 100);
        ASSERT_TRUE(one.has(net::Over)) << one.error();
        ended[later] = one.of_kind(net::Over)[0];
        results[later] = one.of_kind(net::Result);
    }
    // Comparing the written messages covers every field that is sent, so a new field is compared
    // without a change here.
    EXPECT_EQ(net::format_message(ended[0]), net::format_message(ended[1]));
    ASSERT_EQ(results[0].size(), 2u);
    ASSERT_EQ(results[1].size(), 2u);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(net::format_message(results[0][i]), net::format_message(results[1][i]));
    }

    // A room that closes while its games wait is passed over.
    FakeLink one, two;
    pair(&one, &two);
    // host.later is still true from the second round, so this key leaves a game waiting when both
    // links go.
    say(&one, "k 5 0 75\n");
    rooms.closed(&one);
    rooms.closed(&two);
    // One second more than the time allowed to come back: (15 + 1) * 1000 = 16000 ms. The tick
    // then removes the room, and the later play_waiting() must find nothing of it.
    host.now += (net::ComeBackSeconds + 1) * 1000LL;
    rooms.tick();
    EXPECT_EQ(rooms.room_count(), 0u);
    EXPECT_EQ(rooms.play_waiting(SIZE_MAX), 0u);
}

TEST_F(RoomsTest, AClientShowingWhatItsKeysCannotGiveEndsTheRoomAndBothAreTold) {
    FakeLink one, two;
    pair(&one, &two);
    Bot a(Start, 0, 21, false), b(Start, 310, 22, false);
    play(&one, &a, &two, &b, 0, 499, 100);
    ASSERT_FALSE(one.is_closed);
    // Player 2 claims a row cleared that it never cleared.
    host.now = start_ms + 5000;
    // The claim agrees with itself: a row is worth 100 here, and the hash is taken from the
    // changed copy. Only a replay of the keys can show that it is false.
    CPlayer claimed = b.game.player();
    claimed.PlayField.Score += 100;
    claimed.PlayField.NumLines += 1;
    Message c = net::make_message(net::Check);
    c.at = 499;
    c.score = static_cast<int>(claimed.PlayField.Score);
    c.lines = claimed.PlayField.NumLines;
    c.hash = GameHash(claimed);
    say(&two, b.at(500) + net::format_message(c));
    // Player 1's check is for hundredth 499 too, so both streams have reached the hundredth of the
    // claim before the ends are looked at.
    say(&one, a.at(500, true));
    EXPECT_TRUE(one.is_closed);
    EXPECT_TRUE(two.is_closed);
    for (FakeLink* link : {&one, &two}) {
        EXPECT_NE(link->error().find("Player 2's stream does not give what its client shows"), std::string::npos)
            << link->error();
        // No Over means no winner: a room ended this way gives no result to either side.
        EXPECT_FALSE(link->has(net::Over));
    }
    EXPECT_EQ(rooms.room_count(), 0u);
}

// What no client may say closes that connection alone: another room plays
// on.
TEST_F(RoomsTest, BadInputClosesOnlyItsConnection) {
    FakeLink one, two;
    pair(&one, &two);
    Bot a(Start, 0, 31, false), b(Start, 310, 32, false);
    play(&one, &a, &two, &b, 0, 300);

    // error is a phrase to be found in the text sent, not the whole of it, so the wording around
    // it may change.
    struct Case {
        const char* name;
        const char* before;  // frames that are fine, "" for none
        const char* frame;
        const char* error;
    } cases[] = {
        {"not a message", "", "hello\n", "not a message"},
        {"another version", "", "open 2\n", "protocol version 2"},
        {"a stream before any room", "", "k 10 75\n", "the first message"},
        {"a message of the server", "", "start 12:00:00.00\n", "only the server"},
        {"no line end", "", "open 1", "without its line end"},
        {"an empty frame", "", "", "empty"},
        {"a control character", "", "open\t1\n", "printable"},
        {"two spaces", "", "open  1\n", "more than one space"},
        {"a code of digits", "", "join 1 123456\n", "wrong form"},
        {"open twice", "open 1\n", "open 1\n", "in a room already"},
        {"a stream before the game", "open 1\n", "k 5 75\n", "has not started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink bad("198.51.100.7");
        rooms.opened(&bad);
        // An empty before means that nothing is said first. It must not be sent, because an empty
        // frame is itself one of the errors tried here.
        if (c.before[0] != 0) {
            say(&bad, c.before);
        }
        say(&bad, c.frame);
        EXPECT_TRUE(bad.is_closed);
        EXPECT_NE(bad.error().find(c.error), std::string::npos) << bad.error();
    }
    EXPECT_FALSE(one.is_closed);
    EXPECT_FALSE(two.is_closed);

    // Streams that go back, or claim to be ahead of the clock.
    struct Stream {
        const char* name;
        std::string frame;
        const char* error;
    } streams[] = {
        {"a key in a hundredth said whole", "a 400\nk 400 75\n", "whole through"},
        {"times going back", "k 420 75\nk 410 75\n", "go back"},
        {"a time far ahead of the clock", "k 90000 75\n", "ahead of the game's clock"},
        {"a byte out of range", "k 430 300\n", "wrong form"},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        // Each case has a room of its own, because the bad line costs its sender the connection.
        // The friend's stays open, and the seat is treated as one whose player may return.
        FakeLink three, four;
        pair(&three, &four);
        host.now = start_ms + 4000;
        say(&four, s.frame);
        EXPECT_TRUE(four.is_closed);
        EXPECT_NE(four.error().find(s.error), std::string::npos) << four.error();
        EXPECT_FALSE(three.is_closed);
        EXPECT_TRUE(three.has(net::Away)) << "the friend is told the other's connection is lost";
    }
    play(&one, &a, &two, &b, 301, 1000);
    EXPECT_FALSE(one.is_closed);
    EXPECT_FALSE(one.has(net::Away));
}

TEST_F(RoomsTest, GuessedCodesAreLimitedPerAddress) {
    FakeLink one;
    rooms.opened(&one);
    say(&one, "open 1\n");
    const std::string code = one.of_kind(net::Room)[0].code;
    // Changes the first character alone, so the code keeps its proper form and is refused for
    // having no room, not for how it is written.
    const std::string wrong = code[0] == 'A' ? "B" + code.substr(1) : "A" + code.substr(1);
    // Every guess comes over a new connection from one address. If the count were kept per
    // connection, the right code below would still be let in.
    for (int i = 0; i < Rooms::WrongCodeBurst; i++) {
        FakeLink guess("203.0.113.5");
        rooms.opened(&guess);
        say(&guess, "join 1 " + wrong + "\n");
        EXPECT_NE(guess.error().find("there is no room"), std::string::npos) << guess.error();
    }
    // Now even the right code is refused from there, but not from elsewhere.
    FakeLink right("203.0.113.5");
    rooms.opened(&right);
    say(&right, "join 1 " + code + "\n");
    EXPECT_NE(right.error().find("too many wrong room codes"), std::string::npos) << right.error();
    EXPECT_FALSE(one.has(net::Start));
    // A wrong token counts as a wrong code.
    FakeLink token("203.0.113.9");
    rooms.opened(&token);
    say(&token, "back 1 " + code + " 1 0123456789abcdef 0\n");
    EXPECT_NE(token.error().find("not your seat"), std::string::npos) << token.error();

    // After one refill time the address that had used up its guesses may try again.
    host.now += Rooms::WrongCodeRefillMs;
    FakeLink later("203.0.113.5");
    rooms.opened(&later);
    say(&later, "join 1 " + code + "\n");
    EXPECT_TRUE(later.has(net::Start)) << later.error();
}

TEST_F(RoomsTest, FloodsAndSilenceCloseTheirConnection) {
    FakeLink one, two;
    pair(&one, &two);
    Bot a(Start, 0, 41, false), b(Start, 310, 42, false);
    play(&one, &a, &two, &b, 0, 100);

    FakeLink quiet;
    rooms.opened(&quiet);
    // Tries both sides of the limit: one millisecond short of HelloMs the silent link is open, and
    // at HelloMs it is closed.
    host.now += Rooms::HelloMs - 1;
    rooms.tick();
    EXPECT_FALSE(quiet.is_closed);
    host.now += 1;
    rooms.tick();
    EXPECT_TRUE(quiet.is_closed);
    EXPECT_NE(quiet.error().find("nothing said"), std::string::npos);

    FakeLink three, four;
    pair(&three, &four);
    std::string frame;
    // Saying the same mark again is no error, so these lines can be refused for their number
    // alone. The clock does not move while they are sent, so no allowance comes back meanwhile.
    for (int i = 0; i < 80; i++) {
        frame += "a 5\n";
    }
    int frames = 0;
    // The cap of 1000 frames ends the loop if no limit ever acts. The test then fails instead of
    // hanging.
    while (!four.is_closed && frames < 1000) {
        say(&four, frame);
        frames++;
    }
    EXPECT_TRUE(four.is_closed);
    EXPECT_NE(four.error().find("too many messages"), std::string::npos) << four.error();
    // The link must close in the first frame that passes the burst. Were the burst 400, five
    // frames would use it up and the sixth would close the link: 480 is 400 + 80.
    EXPECT_LE(frames * 80, Rooms::MessageBurst + 80);
    EXPECT_FALSE(one.is_closed);
    EXPECT_FALSE(two.is_closed);
}

TEST_F(RoomsTest, AFriendWhoComesBackInTimeResumesWhereTheStreamStopped) {
    FakeLink one, two;
    const std::string code = pair(&one, &two);
    const std::string token = two.of_kind(net::Room)[0].token;
    Bot a(Start, 0, 51, false), b(Start, 310, 52, false);
    play(&one, &a, &two, &b, 0, 600);
    // What Player 2 holds of Player 1's stream is counted in events, not messages, since one key
    // message can carry more than one byte.
    int held = 0;
    for (const Message& m : two.got) {
        held += net::event_count(m);
    }
    // Every event made so far has been delivered, so this is both what the server has and the
    // index of the first event it will lack.
    const size_t server_had = b.stream.size();
    rooms.closed(&two);
    EXPECT_TRUE(one.has(net::Away));
    EXPECT_EQ(one.of_kind(net::Away)[0].seconds, 15);

    // Both play on meanwhile; Player 2's messages do not arrive.
    FakeLink gone;
    // gone was not opened with the rooms, so what is said on it reaches no game, yet the bot plays
    // on and its stream grows. The 13 s this takes are within the 15 s allowed.
    play(&one, &a, &gone, &b, 601, 1900);
    ASSERT_FALSE(one.is_closed);
    host.now = start_ms + 19010;
    FakeLink back;
    rooms.opened(&back);
    say(&back, "back 1 " + code + " 2 " + token + " " + std::to_string(held) + "\n");
    ASSERT_FALSE(back.is_closed) << back.error();
    const std::vector<Message> resume = back.of_kind(net::Resume);
    ASSERT_EQ(resume.size(), 1u);
    // The server's count tells the returning client where in its own stream to go on. Too low a
    // count would repeat keys, and too high a one would lose some.
    EXPECT_EQ(resume[0].have, static_cast<int>(server_had));
    EXPECT_TRUE(one.has(net::Here));
    // Player 1's events since the drop came again, then where it stands.
    int resent = 0;
    for (const Message& m : back.got) {
        resent += net::event_count(m);
    }
    // The events held before and those sent again make up the whole of Player 1's stream, so none
    // is missing and none came twice.
    EXPECT_EQ(held + resent, static_cast<int>(a.stream.size()));
    ASSERT_TRUE(back.has(net::Through));

    // Player 2 sends what the server lacks; the game goes on to its end.
    std::string missed;
    for (size_t i = server_had; i < b.stream.size(); i++) {
        missed += net::format_message(net::event_message(b.stream[i]));
    }
    Message through = net::make_message(net::Through);
    // The mark comes after the missed keys. Sent first, it would declare their hundredths whole
    // and the keys would be refused.
    through.at = b.game.through();
    missed += net::format_message(through);
    say(&back, missed);
    EXPECT_FALSE(back.is_closed) << back.error();
    // The return was at 19010 ms, which is hundredth 1901, so play goes on from 1902.
    play(&one, &a, &back, &b, 1902, 200000, 100);
    EXPECT_TRUE(one.has(net::Over)) << one.error();
    EXPECT_TRUE(back.has(net::Over)) << back.error();
}

TEST_F(RoomsTest, AFriendWhoDoesNotComeBackEndsTheGameWhereTheirStreamStopped) {
    FakeLink one, two;
    pair(&one, &two);
    Bot a(Start, 0, 61, false), b(Start, 310, 62, false);
    play(&one, &a, &two, &b, 0, 700);
    // Where the stream the server has is whole through: the last word of
    // it, or the hundredth before its last key.
    const int stopped = std::max(b.last_mark, b.stream.empty() ? -1 : b.stream.back().at - 1);
    rooms.closed(&two);
    FakeLink gone;
    // Ends at hundredth 2198, which is 14980 ms after the loss, with the seat still kept. The next
    // call passes hundredth 2200, where the 15000 ms are over.
    play(&one, &a, &gone, &b, 701, 700 + 100 * net::ComeBackSeconds - 2);
    EXPECT_FALSE(one.is_closed) << "15 s to come back";
    play(&one, &a, &gone, &b, 700 + 100 * net::ComeBackSeconds - 1, 700 + 100 * net::ComeBackSeconds + 100);
    ASSERT_TRUE(one.is_closed);
    ASSERT_TRUE(one.has(net::Over)) << one.error();
    const Message over = one.of_kind(net::Over)[0];
    EXPECT_EQ(over.reason, net::OverGone);
    EXPECT_EQ(over.at, stopped);
    std::vector<StreamEvent> sent_b;
    for (const StreamEvent& e : b.stream) {
        // The bot went on making keys after the loss. Those past the stopping point must not count
        // in the expected game.
        if (e.at <= stopped) {
            sent_b.push_back(e);
        }
    }
    // Player 1's game is cut at the same hundredth, although that player went on for 15 s. Both
    // are judged at one moment.
    const CPlayer pa = PlayedThrough(Start, 0, a.stream, over.at);
    const CPlayer pb = PlayedThrough(Start, 310, sent_b, over.at);
    const std::vector<Message> results = one.of_kind(net::Result);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].score, static_cast<int>(pa.PlayField.Score));
    EXPECT_EQ(results[0].pieces, pa.PlayField.TotPieces);
    EXPECT_EQ(results[1].pieces, pb.PlayField.TotPieces);
    EXPECT_EQ(results[0].outcome, Outcome(pa, pb));
}

}  // namespace
