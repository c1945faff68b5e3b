// The game against a friend online on the headless twin, against the room
// server's own rooms in this process (server/rooms.h) and a friend whose
// stream the test writes: the player's field, played on past the friend's
// end while the news travelled, is played again up to it; a friend who does
// not come back ends the game where their stream stopped; a lost server is
// got back to with "back" and the game goes on. Each time the records are
// those of the server's own play of both streams.
#include <dirent.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../support.h"
#include "net/protocol.h"
#include "platform/device.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/link.h"
#include "platform/replay.h"
#include "platform/settings.h"
#include "platform/settings_file.h"
#include "server/rooms.h"
#include "shell/brixelai.h"
#include "shell/replay.h"

namespace {

using platform::HeadlessTwin;

// The rooms' time is the twin's.
class TwinRoomHost : public RoomHost {
public:
    TwinRoomHost() : twin(nullptr), random(11) {}
    long long now_ms() override { return 1000000 + (twin != nullptr ? twin->now_ms() : 0); }
    int time_of_day() override { return 12 * 360000 + 7 * 6000 + 4321; }
    void random_bytes(unsigned char* bytes, int count) override {
        for (int i = 0; i < count; i++) {
            bytes[i] = static_cast<unsigned char>(random());
        }
    }
    void log(const std::string& line) override { logged.push_back(line); }
    HeadlessTwin* twin;
    std::mt19937 random;
    std::vector<std::string> logged;
};

// The lines the rooms sent on one connection.
class Heard {
public:
    void take(const std::string& frame) {
        std::vector<std::string> lines;
        std::string why;
        ASSERT_TRUE(net::split_frame(frame, &lines, &why)) << why;
        for (const std::string& line : lines) {
            net::Message m;
            ASSERT_TRUE(net::parse_message(line, &m, &why)) << why << ": " << line;
            got.push_back(m);
        }
    }
    std::vector<net::Message> of_kind(net::MessageKind kind) const {
        std::vector<net::Message> found;
        for (const net::Message& m : got) {
            if (m.kind == kind) {
                found.push_back(m);
            }
        }
        return found;
    }
    std::vector<net::Message> got;
};

class ClientEnd;

// The rooms' end of the game's connection.
class ServerEnd : public Link {
public:
    explicit ServerEnd(ClientEnd* c) : client(c), from("127.0.0.1") {}
    void send(const std::string& lines) override;
    void close_after(const std::string& lines) override;
    const std::string& address() const override { return from; }
    ClientEnd* client;
    std::string from;
};

// The game's end: what it sends goes to the rooms at once, what they send
// waits for the game to take it.
class ClientEnd : public platform::ServerLink {
public:
    ClientEnd(Rooms* r, Heard* h) : rooms(r), server(this), now(platform::LinkOpen), heard(h), news(true) {
        rooms->opened(&server);
    }
    ~ClientEnd() override { close(); }
    void send(const std::string& frame) override {
        if (now == platform::LinkOpen) {
            rooms->received(&server, frame);
        }
    }
    bool receive(std::string* frame) override {
        if (incoming.empty()) {
            return false;
        }
        *frame = incoming.front();
        incoming.erase(incoming.begin());
        return true;
    }
    platform::LinkState state() override { return now; }
    std::string error() override { return why; }
    void close() override {
        if (now == platform::LinkOpen) {
            rooms->closed(&server);
        }
        now = platform::LinkClosed;
    }
    bool take_news() override {
        const bool had = news;
        news = false;
        return had;
    }
    // The network fails under the connection.
    void cut() {
        close();
        why = "lost the server: cut";
        news = true;
    }

    Rooms* rooms;
    ServerEnd server;
    platform::LinkState now;
    std::string why;
    std::vector<std::string> incoming;
    // What every connection of the game heard.
    Heard* heard;
    bool news;
};

void ServerEnd::send(const std::string& lines) {
    client->incoming.push_back(lines);
    client->heard->take(lines);
    client->news = true;
}

void ServerEnd::close_after(const std::string& lines) {
    send(lines);
    client->now = platform::LinkClosed;
    client->why = "the server closed the connection";
}

// The friend, whose stream the test writes.
class FriendEnd : public Link {
public:
    FriendEnd() : from("127.0.0.2"), closed(false) {}
    void send(const std::string& lines) override { heard.take(lines); }
    void close_after(const std::string& lines) override {
        heard.take(lines);
        closed = true;
    }
    const std::string& address() const override { return from; }
    std::string from;
    bool closed;
    Heard heard;
};

std::string Record(const char* name, const char* outcome, int pieces) {
    return std::string("\n") + name + " - " + outcome + "!\nTotal Lines : 0\nFinal Score : 0\nFinal Level : 1\n" +
           "Pieces Placed : " + std::to_string(pieces) + "\n";
}

// The records the rooms' own play of both streams gives, as the log has
// them.
std::string ServerRecords(const Heard& heard) {
    static const char* const Outcomes[] = {"Loser", "Winner", "Tie"};
    std::string text;
    for (const net::Message& r : heard.of_kind(net::Result)) {
        text += "\nPlayer " + std::to_string(r.seat) + " - " + Outcomes[r.outcome] +
                "!\nTotal Lines : " + std::to_string(r.lines) + "\nFinal Score : " + std::to_string(r.score) +
                "\nFinal Level : " + std::to_string(r.level) + "\nPieces Placed : " + std::to_string(r.pieces) + "\n";
    }
    return text;
}

class OnlineGame : public ::testing::Test {
protected:
    OnlineGame() : rooms(&host), connects(0) {}

    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        host.twin = &twin;
        twin.set_time_of_day(12, 0, 0, 0);
        twin.connect_with([this](const platform::LinkAddress&) {
            connects++;
            client = new ClientEnd(&rooms, &heard);
            return client;
        });
        // Player 1 opens a room on the game's start.
        platform::ask_online("ws://127.0.0.1:9/play", "");
    }

    // The friend joins the room the game opened, after_ms after the step
    // before: the game's hundredth 0 is then.
    void friend_joins(long long after_ms) {
        twin.call(
            [this] {
                const std::vector<net::Message> room = heard.of_kind(net::Room);
                ASSERT_EQ(room.size(), 1u);
                rooms.opened(&friend_end);
                rooms.received(&friend_end, "join 1 " + room[0].code + "\n");
            },
            after_ms);
    }
    void friend_says(const std::string& lines, long long after_ms) {
        twin.call([this, lines] { rooms.received(&friend_end, lines); }, after_ms);
    }
    // Leaves the results for the menu and the menu for good.
    void leave_after(long long after_ms) {
        twin.keys("\r", after_ms);
        twin.keys("q", 500);
    }

    support::ScratchFolder scratch;
    TwinRoomHost host;
    Rooms rooms;
    FriendEnd friend_end;
    HeadlessTwin twin;
    ClientEnd* client = nullptr;  // the game's connection while it lasts
    Heard heard;
    int connects;
};

// Player 1 drops pieces at 1.00, 3.50 and 4.20 s; the friend's q at 3.00 s
// comes only at 5.00 s. The game ends at 3.00 s for both: player 1's field
// is played again to then, one piece placed.
TEST_F(OnlineGame, AFieldPlayedPastTheFriendsEndIsPlayedAgainUpToIt) {
    friend_joins(200);
    twin.keys(" ", 1000);
    twin.keys(" ", 2500);
    twin.keys(" ", 700);
    // The friend's game is over at its q, and its stream whole through it.
    friend_says("a 299\nk 300 113\na 300\n", 800);
    leave_after(5000);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_FALSE(twin.ran_dry());
    const std::vector<net::Message> over = friend_end.heard.of_kind(net::Over);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].at, 300);
    EXPECT_EQ(over[0].reason, net::OverEnd);
    EXPECT_EQ(support::ReadFile("Results.txt"), Record("Player 1", "Tie", 1) + Record("Player 2", "Tie", 0));
    EXPECT_EQ(support::ReadFile("Results.txt"), ServerRecords(friend_end.heard));
    EXPECT_EQ(connects, 1);
}

// The friend's stream stops at 1.50 s and their connection goes: a note
// says they are away, and 15 s later the game ends at 1.50 s, recorded,
// player 1's drop at 10 s taken back.
TEST_F(OnlineGame, AFriendWhoDoesNotComeBackEndsTheGameWhereTheirStreamStopped) {
    bool noted = false;
    friend_joins(200);
    twin.keys(" ", 1000);
    friend_says("a 150\n", 1000);
    twin.call([this] { rooms.closed(&friend_end); }, 300);
    twin.call([&noted] { noted = !platform::device().online_note.empty(); }, 2000);
    twin.keys(" ", 6000);
    for (int i = 0; i < 20; i++) {
        twin.call([this] { rooms.tick(); }, 1000);
    }
    leave_after(3000);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_TRUE(noted);
    EXPECT_TRUE(platform::device().online_note.empty());
    EXPECT_EQ(support::ReadFile("Results.txt"), Record("Player 1", "Tie", 1) + Record("Player 2", "Tie", 0));
    const std::vector<net::Message> over = heard.of_kind(net::Over);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].at, 150);
    EXPECT_EQ(over[0].reason, net::OverGone);
    EXPECT_EQ(support::ReadFile("Results.txt"), ServerRecords(heard));
}

// The connection fails at 2 s: the game gets back to the server with its
// seat's token, sends what the server missed, and plays on; the friend's
// drop at 3 s and q at 6 s end it as usual.
TEST_F(OnlineGame, AGameThatLosesTheServerGetsBackAndGoesOn) {
    friend_joins(200);
    twin.keys(" ", 1000);
    twin.call([this] { client->cut(); }, 1000);
    twin.keys(" ", 500);
    friend_says("a 299\nk 300 32\n", 1000);
    friend_says("a 599\nk 600 113\na 600\n", 3000);
    leave_after(4000);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_EQ(connects, 2);
    const std::vector<net::Message> keys = friend_end.heard.of_kind(net::Key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].at, 100);
    EXPECT_EQ(keys[1].at, 250);
    EXPECT_EQ(support::ReadFile("Results.txt"), Record("Player 1", "Tie", 2) + Record("Player 2", "Tie", 1));
    EXPECT_EQ(support::ReadFile("Results.txt"), ServerRecords(friend_end.heard));
}

// Player 1 drops with j: the stream carries the first keys' Space, which
// the friend and the server play as a drop whatever their own keys; Space,
// no key of player 1's now, stays out of it. The friend's q ends the game.
TEST_F(OnlineGame, APlayerOnKeysOfTheirOwnSendsTheFirstKeys) {
    platform::Settings own = platform::default_settings();
    own.keys[platform::SideAlone][platform::KeyDrop] = 'j';
    platform::keys_for_this_run(own);
    friend_joins(200);
    twin.keys("j", 1000);
    twin.keys(" ", 500);
    friend_says("a 299\nk 300 113\na 300\n", 1000);
    leave_after(4000);
    EXPECT_EQ(BrixelMain(), 0);
    platform::keys_for_this_run(platform::default_settings());
    const std::vector<net::Message> keys = friend_end.heard.of_kind(net::Key);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].at, 100);
    ASSERT_EQ(keys[0].byte_count, 1);
    EXPECT_EQ(keys[0].bytes[0], ' ');
    EXPECT_EQ(support::ReadFile("Results.txt"), Record("Player 1", "Tie", 1) + Record("Player 2", "Tie", 0));
    EXPECT_EQ(support::ReadFile("Results.txt"), ServerRecords(friend_end.heard));
}

// The game's replay is this machine's game as it was: its own keys, and
// what came from the server in each pass, a lost connection and the way
// back included. Played with no server at all, its pictures from the
// game's first are the game's, to the results, and nothing is logged again.
TEST_F(OnlineGame, ItsReplayIsTheGameAsThisMachineShowedIt) {
    const std::string folder = scratch.path() + "/replays";
    twin.keep_pictures(true);
    twin.keep_replays_in(folder);
    friend_joins(200);
    twin.keys(" ", 1000);
    friend_says("a 150\nk 160 0 75\n", 300);
    twin.call([this] { client->cut(); }, 700);
    twin.keys("x", 500);
    friend_says("a 299\nk 300 32\n", 1000);
    friend_says("a 599\nk 600 113\na 600\n", 3000);
    leave_after(4000);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_EQ(connects, 2);
    const std::string log = support::ReadFile("Results.txt");
    ASSERT_EQ(log, ServerRecords(friend_end.heard));

    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
            if (e->d_name[0] != '.') {
                names.push_back(e->d_name);
            }
        }
        closedir(dir);
    }
    ASSERT_EQ(names.size(), 1u);
    platform::KeyStream kept;
    std::string why;
    const std::string text = support::ReadFile(folder + "/" + names[0]);
    ASSERT_TRUE(platform::read_stream(text, &kept, &why)) << why;
    EXPECT_EQ(text.compare(0, 19, "brixel-ai replay 2\n"), 0) << text.substr(0, 40);
    EXPECT_EQ(kept.game.mode, "online");
    EXPECT_FALSE(kept.link.empty());
    std::remove((folder + "/" + names[0]).c_str());

    std::vector<HeadlessTwin::Picture> played;
    for (const HeadlessTwin::Picture& p : twin.pictures()) {
        if (p.hundredth >= kept.start) {
            played.push_back(p);
        }
    }
    std::vector<HeadlessTwin::Picture> replayed;
    {
        HeadlessTwin again;
        const int start = kept.start;
        again.set_time_of_day(start / 360000, start / 6000 % 60, start / 100 % 60, start % 100);
        again.keep_replays_in(folder);
        again.connect_with([](const platform::LinkAddress&) -> platform::ServerLink* {
            ADD_FAILURE() << "a replay connected";
            return nullptr;
        });
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        again.keep_pictures(true);
        ReplayGame game;
        ASSERT_TRUE(ReadReplayGame(kept.game, &game, &why)) << why;
        PlayReplay(kept, game, "test.replay");
        closegraph();
        replayed = again.pictures();
    }
    ASSERT_GT(replayed.size(), 10u);
    ASSERT_GE(played.size(), replayed.size());
    // The live game goes on to the menu after its results.
    played.resize(replayed.size());
    for (size_t i = 0; i < replayed.size(); i++) {
        ASSERT_TRUE(played[i] == replayed[i])
            << "pictures part at entry " << i << " of " << replayed.size() << ", hundredth " << played[i].hundredth
            << " / " << replayed[i].hundredth;
    }
    EXPECT_EQ(support::ReadFile("Results.txt"), log) << "the replay logged its results again";
}

}  // namespace
