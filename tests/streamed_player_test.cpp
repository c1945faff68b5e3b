// A player's game played pass by pass from its stream, as the room server
// and the clients play each networked game: a game alone played by a script
// with keys at awkward moments and a machine sometimes late, kept as a
// replay, gives the same picture at every hundredth and the same results
// when its stream comes bit by bit, as over a network, and when it comes
// whole.
#include "shell/streamed_player.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/replay.h"
#include "shell/games.h"
#include "shell/gamescreen.h"
#include "support.h"

namespace {

using platform::HeadlessTwin;
using platform::KeyStream;
using platform::StreamEvent;
using Pictures = std::vector<HeadlessTwin::Picture>;

const std::string Left("\0K", 2), Right("\0M", 2), Down("\0P", 2), Up("\0H", 2);

// Keys of the single player's map and bytes it ignores, often in the
// hundredth of a step, some at once, now and then a stall of the machine or
// a face that wakes with nothing; then q, or the stack reaching the top.
void Script(HeadlessTwin& twin, unsigned seed, bool drops) {
    std::mt19937 random(seed);
    std::vector<std::string> keys = {Left, Right, Down, Up, "x", Left, Right, "z", "H", "K"};
    if (drops) {
        keys.push_back(" ");
        keys.push_back(" ");
    }
    twin.keys(Left, 1505);
    twin.keys(Right, 1495);
    for (int i = 0; i < 220; i++) {
        const long long after = random() % 4 == 0 ? random() % 12 : random() % 300;
        switch (random() % 10) {
            case 0: {
                const long long stall = 5 + random() % 60;
                twin.call([&twin, stall] { twin.advance_ms(stall); }, after);
                break;
            }
            case 1:
                twin.call([] {}, after);
                break;
            case 2:
                twin.keys(keys[random() % keys.size()] + keys[random() % keys.size()], after);
                break;
            default:
                twin.keys(keys[random() % keys.size()], after);
                break;
        }
    }
    twin.keys("q", 200);
}

struct Recorded {
    KeyStream stream;
    Pictures pictures;
    std::string record;
};

void Open(HeadlessTwin& twin, int start) {
    twin.set_time_of_day(start / 360000, start / 6000 % 60, start / 100 % 60, start % 100);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    twin.keep_pictures(true);
}

// Plays a game alone by the script and reads back the replay it kept.
Recorded Record(const std::string& folder, int start, unsigned seed, bool drops) {
    Recorded r;
    {
        HeadlessTwin twin;
        twin.keep_replays_in(folder);
        Open(twin, start);
        Script(twin, seed, drops);
        PlayAlone();
        closegraph();
        r.pictures = twin.pictures();
    }
    DIR* dir = opendir(folder.c_str());
    EXPECT_NE(dir, nullptr);
    for (dirent* e = dir != nullptr ? readdir(dir) : nullptr; e != nullptr; e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            std::string why;
            EXPECT_TRUE(platform::read_stream_file(folder + "/" + name, &r.stream, &why)) << why;
            std::remove((folder + "/" + name).c_str());
        }
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    const std::string log = support::ReadFile("Results.txt");
    std::remove("Results.txt");
    // The record is what the log holds after the leading line end.
    r.record = log;
    return r;
}

// The stream comes in pieces: at each hundredth, the events up to a moment
// a little ahead of it, and now and then word that it is whole through it.
Pictures PlayInPieces(const KeyStream& stream, unsigned seed, StreamedPlayer** out, HeadlessTwin& twin) {
    std::mt19937 random(seed);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    DrawPlayerLabel("Player 1", 160);
    DrawCreditLine();
    StreamedPlayer* p = new StreamedPlayer(stream.start, 160, 50);
    size_t next = 0;
    std::string why;
    for (int h = 0; h <= stream.end && !p->over(); h++) {
        const int ahead = h + static_cast<int>(random() % 30);
        while (next < stream.events.size() && stream.events[next].at <= ahead) {
            EXPECT_TRUE(p->add(stream.events[next++], &why)) << why;
        }
        if ((random() % 3 != 0 || h == stream.end) && p->through() < h) {
            EXPECT_TRUE(p->whole_through(h, &why)) << why;
        }
        p->play(h);
        twin.advance_ms(10);
    }
    *out = p;
    return twin.pictures();
}

Pictures Before(const Pictures& all, long long hundredth) {
    Pictures before;
    for (const HeadlessTwin::Picture& p : all) {
        if (p.hundredth < hundredth) {
            before.push_back(p);
        }
    }
    return before;
}

class StreamedPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        folder = scratch.path() + "/replays";
    }
    support::ScratchFolder scratch;
    std::string folder;
};

TEST_F(StreamedPlayers, PlayAGameAloneAsItsReplayDoesPictureForPictureWhetherTheStreamComesInPiecesOrWhole) {
    struct Case {
        const char* name;
        int start;
        unsigned seed;
        bool drops;
    } cases[] = {
        {"moves and turns, ended by q", 9 * 360000 + 30 * 6000, 1, false},
        {"drops until the stack tops out", 14 * 360000 + 5 * 6000 + 5999, 2, true},
        {"across midnight", 24 * 360000 - 1500, 3, true},
    };
    int late = 0, quiet = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorded r = Record(folder, c.start, c.seed, c.drops);
        ASSERT_FALSE(r.stream.events.empty());
        for (const StreamEvent& e : r.stream.events) {
            late += e.kind == StreamEvent::Late;
            quiet += e.kind == StreamEvent::Quiet;
        }
        const int end = r.stream.end;

        StreamedPlayer* pieces = nullptr;
        Pictures pictures;
        {
            HeadlessTwin twin;
            Open(twin, c.start);
            pictures = PlayInPieces(r.stream, c.seed, &pieces, twin);
            closegraph();
        }
        EXPECT_FALSE(pieces->astray()) << pieces->why_astray();
        ASSERT_TRUE(pieces->over());
        EXPECT_EQ(pieces->end_at(), end);
        EXPECT_TRUE(Before(r.pictures, end) == Before(pictures, end));
        EXPECT_EQ(r.record, pieces->player().ResultsRecord("Player", -1));

        // Whole at once, unseen: nothing is drawn.
        clearviewport();
        StreamedPlayer whole(r.stream.start, 160, 50, false);
        std::string why;
        for (const StreamEvent& e : r.stream.events) {
            ASSERT_TRUE(whole.add(e, &why)) << why;
        }
        ASSERT_TRUE(whole.whole_through(end, &why)) << why;
        whole.play();
        EXPECT_TRUE(whole.over());
        EXPECT_EQ(whole.end_at(), end);
        EXPECT_EQ(GameHash(whole.player()), GameHash(pieces->player()));
        int drawn = 0;
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) {
                drawn += getpixel(x, y) != 0;
            }
        }
        EXPECT_EQ(drawn, 0);
        delete pieces;
    }
    // The scripts reached every kind of event.
    EXPECT_GT(late, 0);
    EXPECT_GT(quiet, 0);
}

// A key held back until the stream is whole past it would change the game:
// the passes wait for it, and a stream that says it is whole past a key it
// then sends is refused.
TEST(StreamedPlayer, WaitsForTheStreamAndRefusesEventsThatContradictIt) {
    StreamedPlayer p(12 * 360000, 0, 50);
    std::string why;
    // Nothing is told yet: not even the first pass.
    int at = -1;
    EXPECT_FALSE(p.next_pass(&at));
    ASSERT_TRUE(p.whole_through(149, &why));
    p.play();
    EXPECT_EQ(p.last_pass(), 0) << "the loop waits for the step due at 150";
    EXPECT_EQ(p.player().PieceY, 0);
    // The first step is due at 150, and a key there comes before it.
    ASSERT_TRUE(p.add({StreamEvent::Key, 150, 0, 'x'}, &why));
    p.play();
    EXPECT_EQ(p.last_pass(), 150);
    EXPECT_EQ(p.player().PieceY, 0) << "the step waits: a second key at 150 would be read before it";
    ASSERT_TRUE(p.whole_through(150, &why));
    p.play();
    EXPECT_EQ(p.player().PieceY, 1);

    struct Refused {
        const char* name;
        StreamEvent e;
    } refused[] = {
        {"a key at a hundredth the stream was whole through", {StreamEvent::Key, 150, 0, 32}},
        {"a key before the last", {StreamEvent::Key, 149, 0, 32}},
        {"a late pass due before the last event", {StreamEvent::Late, 170, 100, 0}},
        {"a byte out of range", {StreamEvent::Key, 200, 0, 256}},
        {"no kind of event", {'z', 200, 0, 0}},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        why.clear();
        EXPECT_FALSE(p.add(r.e, &why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(p.whole_through(149, &why)) << "whole through an earlier hundredth";
}

// A late pass that the passes before it cannot have made due then: the
// stream is not this game's.
TEST(StreamedPlayer, GoesAstrayOnALatePassDueBeforeItCouldBe) {
    StreamedPlayer p(0, 0, 50);
    std::string why;
    ASSERT_TRUE(p.whole_through(100, &why));
    p.play();
    ASSERT_TRUE(p.add({StreamEvent::Late, 120, 125, 0}, &why));
    ASSERT_TRUE(p.whole_through(200, &why));
    p.play();
    EXPECT_TRUE(p.astray());
    EXPECT_FALSE(p.over());
}

TEST(GameHash, TellsApartEveryPartOfAGame) {
    StreamedPlayer p(0, 0, 50);
    const CPlayer a = p.player();
    EXPECT_EQ(GameHash(a), GameHash(CPlayer(a)));
    CPlayer field = a, piece = a, score = a, clock = a;
    field.PlayField.Field[3][19] = 2;
    piece.PieceX++;
    score.PlayField.Score += 100;
    clock.lasttime.ti_hund++;
    for (const CPlayer* changed : {&field, &piece, &score, &clock}) {
        EXPECT_NE(GameHash(*changed), GameHash(a));
    }
}

}  // namespace
