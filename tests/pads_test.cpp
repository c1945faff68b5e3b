// Game pads as sources of key bytes: which pad plays which side, sticks and
// d-pads together, held controls, and whole games played on pads through
// the headless twin.
#include "platform/pads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/brixelai.h"
#include "shell/games.h"
#include "shell/padmaps.h"
#include "support.h"

namespace {

using namespace platform;

std::string Drain() {
    std::string out;
    for (int b = device().keys.pop(); b >= 0; b = device().keys.pop())
        out += static_cast<char>(b);
    return out;
}

void Tap(PadPlayers* p, int pad, PadControl c) {
    p->control(pad, c, true, 0);
    p->control(pad, c, false, 0);
}

TEST(PadPlayers, EachPadKeepsItsSideAsPadsComeAndGo) {
    reset_device();
    KeyRepeat repeat;
    PadPlayers pads(&repeat);
    UsePadsForTwoHumans();
    pads.connected(7);
    pads.connected(3);
    pads.connected(9);  // a third pad plays nobody
    Tap(&pads, 7, PadA);
    Tap(&pads, 3, PadA);
    Tap(&pads, 9, PadA);
    EXPECT_EQ(Drain(), "1\\");
    pads.removed(7);
    Tap(&pads, 3, PadLeft);  // still the right player
    pads.connected(8);       // takes the free left place, not the third pad's
    Tap(&pads, 8, PadLeft);
    Tap(&pads, 9, PadLeft);
    EXPECT_EQ(Drain(), std::string("\0Ka", 3));
    UsePadsForOneHuman();  // one side: every pad plays it
    Tap(&pads, 9, PadA);
    Tap(&pads, 3, PadUp);
    Tap(&pads, 8, PadBack);
    EXPECT_EQ(Drain(), "x q");
    Tap(&pads, 4, PadA);  // a pad never connected gives nothing
    EXPECT_EQ(Drain(), "");
}

TEST(PadPlayers, StickAndDpadHoldOneDirectionThatRepeatsUntilLetGo) {
    reset_device();
    KeyRepeat repeat;
    repeat.set_timing(250, 50);
    PadPlayers pads(&repeat);
    UsePadsForMenu();
    pads.connected(1);
    pads.control(1, PadDown, true, 0);
    pads.control(1, PadDown, true, 0, true);  // the stick joins in: no second press
    pads.control(1, PadDown, false, 100000);  // the d-pad lets go, the stick still holds
    EXPECT_EQ(Drain(), std::string("\0P", 2));
    repeat.emit_due(250000);
    repeat.emit_due(300000);
    EXPECT_EQ(Drain(), std::string("\0P\0P", 4));
    pads.control(1, PadDown, false, 310000, true);
    repeat.emit_due(400000);
    EXPECT_EQ(Drain(), "");
    // Held across a change of screen, a control stops giving the old bytes.
    pads.control(1, PadA, true, 500000);
    EXPECT_EQ(Drain(), "\r");
    UsePadsForDifficulty();
    pads.follow_maps();
    repeat.emit_due(2000000);
    EXPECT_EQ(Drain(), "");
    pads.control(1, PadA, false, 2000000);
    Tap(&pads, 1, PadA);
    Tap(&pads, 1, PadRight);
    Tap(&pads, 1, PadB);
    EXPECT_EQ(Drain(), "135");
}

// A press on a pad or a touch screen easily lasts half a second: held, a
// drop, a turn or a choice must still come once, while moves repeat.
TEST(PadPlayers, OnlyMovesAndTheMenusHighlightRepeatWhileHeld) {
    const struct {
        void (*use)();
        PadControl control;
        std::string held_for_a_second;
    } cases[] = {
        {UsePadsForOneHuman, PadUp, " "},
        {UsePadsForOneHuman, PadY, " "},
        {UsePadsForOneHuman, PadA, "x"},
        {UsePadsForOneHuman, PadB, std::string("\0H", 2)},
        {UsePadsForOneHuman, PadLeft, std::string("\0K\0K\0K", 6)},
        {UsePadsForOneHuman, PadDown, std::string("\0P\0P\0P", 6)},
        {UsePadsForTwoHumans, PadUp, "x"},
        {UsePadsForTwoHumans, PadRight, "ddd"},
        {UsePadsForMenu, PadDown, std::string("\0P\0P\0P", 6)},
        {UsePadsForMenu, PadA, "\r"},
        {UsePadsForDifficulty, PadDown, "2"},
        {UsePadsForAnyKey, PadB, "\r"},
    };
    for (const auto& c : cases) {
        reset_device();
        KeyRepeat repeat;
        repeat.set_timing(500, 250);
        PadPlayers pads(&repeat);
        c.use();
        pads.connected(1);
        pads.control(1, c.control, true, 0);
        for (long long t = 0; t < 1000000; t += 10000)
            repeat.emit_due(t);
        pads.control(1, c.control, false, 1000000);
        EXPECT_EQ(Drain(), c.held_for_a_second) << "control " << c.control;
    }
}

TEST(PadPlayers, AStickPressesPastItsLineAndLetsGoOnlyWellInside) {
    reset_device();
    KeyRepeat repeat;
    PadPlayers pads(&repeat);
    UsePadsForMenu();
    pads.connected(1);
    const struct {
        int value;
        const char* gives;
    } moves[] = {
        {15000, ""},                  // short of the press line
        {17000, "P"},                 // past it: down
        {13000, ""},                  // between the lines: still held, no second press
        {17000, ""},                  //
        {11000, ""},                  // inside the release line: let go
        {16500, "P"},                 // a new press
        {-17000, "H"},                // straight across to up
        {0, ""},       {-13000, ""},  // between the lines from rest: nothing
    };
    for (const auto& m : moves) {
        pads.stick(1, PadUp, PadDown, m.value, 0);
        const std::string want = m.gives[0] != 0 ? std::string(1, '\0') + m.gives : "";
        EXPECT_EQ(Drain(), want) << "stick at " << m.value;
    }
}

// On-screen controls drawn for one side play that side, whatever pads came
// before, and leave the pads' own places as they were.
TEST(PadPlayers, ControlsGivenASidePlayItAndTakeNoPadsPlace) {
    reset_device();
    KeyRepeat repeat;
    PadPlayers pads(&repeat);
    UsePadsForTwoHumans();
    pads.connected(100, 1);  // the right-hand set first
    pads.connected(3);       // still the first pad: the left player
    pads.connected(100, 0);  // already there: stays on the right
    pads.connected(101, 0);
    pads.connected(4);
    for (int pad : {100, 3, 101, 4}) {
        Tap(&pads, pad, PadA);
    }
    EXPECT_EQ(Drain(), "\\11\\");
}

TEST(PadPlayers, EveryControlLeavesAPageAndBackLeavesTheDifficulty) {
    reset_device();
    KeyRepeat repeat;
    PadPlayers pads(&repeat);
    pads.connected(1);
    UsePadsForAnyKey();
    for (int c = 0; c < PadControlCount; c++) {
        Tap(&pads, 1, static_cast<PadControl>(c));
        EXPECT_EQ(Drain(), "\r") << "control " << c;
    }
    UsePadsForDifficulty();
    Tap(&pads, 1, PadBack);
    EXPECT_EQ(Drain(), "5");
}

// Start pauses in the games only; while paused a button ends the pause and
// types nothing, a stick is only followed, and Start itself resumes.
TEST(PadPlayers, StartPausesTheGamesAndAnyButtonResumes) {
    reset_device();
    KeyRepeat repeat;
    Pause pause;
    PadPlayers pads(&repeat, &pause);
    pads.connected(1);
    UsePadsForMenu();
    Tap(&pads, 1, PadStart);
    EXPECT_EQ(Drain(), "\r");
    EXPECT_FALSE(pause.active());

    UsePadsForOneHuman();
    Tap(&pads, 1, PadStart);
    EXPECT_EQ(Drain(), "");
    EXPECT_TRUE(pause.active());
    pads.control(1, PadLeft, true, 0, true);  // the stick is pushed
    pads.control(1, PadLeft, false, 0, true);
    EXPECT_TRUE(pause.active());
    Tap(&pads, 1, PadA);
    EXPECT_FALSE(pause.active());
    EXPECT_EQ(Drain(), "");
    Tap(&pads, 1, PadA);
    EXPECT_EQ(Drain(), "x");

    pause.start();
    Tap(&pads, 1, PadStart);  // Start resumes, and starts no new pause
    EXPECT_FALSE(pause.active());

    // A button held as the pause ends it gives nothing when let go, nor
    // repeats.
    pause.start();
    pads.control(1, PadDown, true, 0);
    repeat.emit_due(5000000);
    pads.control(1, PadDown, false, 5000000);
    EXPECT_EQ(Drain(), "");

    UsePadsForTwoHumans();
    pads.connected(2);
    Tap(&pads, 2, PadStart);  // either player pauses
    EXPECT_TRUE(pause.active());
    Tap(&pads, 2, PadA);
    UsePadsForAnyKey();  // the results: Start leaves them as any button does
    Tap(&pads, 2, PadStart);
    Tap(&pads, 1, PadX);
    EXPECT_EQ(Drain(), "\r\r");
    EXPECT_FALSE(pause.active());
}

class PadGames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        twin.set_time_of_day(12, 0, 0, 0);
    }
    static std::string Log() { return support::ReadFile("Results.txt"); }
    static std::vector<PadControl> Times(PadControl c, int n) { return std::vector<PadControl>(n, c); }
    static std::vector<PadControl> Then(std::vector<PadControl> a, const std::vector<PadControl>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    support::ScratchFolder scratch;
    HeadlessTwin twin;
};

// The whole solo game of the keyboard's test, on a pad: the menu, the game
// and the results screen, and the same record.
TEST_F(PadGames, OnePadPlaysAWholeSoloGame) {
    twin.set_time_of_day(11, 59, 59, 90);
    twin.pad_connect(1);
    twin.pad_taps(1, {PadDown}, 100);
    twin.pad_taps(1, {PadA}, 500);
    const std::vector<PadControl> moves =
        Then(Then(Then(Then(Then(Times(PadLeft, 4), {PadUp}), Then(Times(PadRight, 4), {PadY})),
                       Then(Times(PadLeft, 4), {PadUp, PadY})),
                  Then(Times(PadRight, 4), {PadUp})),
             Times(PadY, 19));
    twin.pad_taps(1, moves, 31600 - 600);
    twin.pad_taps(1, {PadB}, 3100);  // any key leaves the results
    twin.keys("q", 100);             // the keyboard still works
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_TRUE(twin.script_done());
    EXPECT_EQ(Log(), "\nPlayer\nTotal Lines : 2\nFinal Score : 200\nFinal Level : 1\nPieces Placed : 25\n");
}

// The keyboard's tie, with the first pad for "Player 1" and the second for
// "Player 2"; Back ends it.
TEST_F(PadGames, TwoPadsPlayTheTwoPlayerGame) {
    twin.set_time_of_day(12, 0, 0, 50);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    twin.pad_connect(5);
    twin.pad_connect(6);
    twin.pad_taps(5, Then(Then(Times(PadLeft, 4), {PadUp, PadY}), Then(Times(PadRight, 4), {PadUp})), 1000);
    twin.pad_taps(6, Then(Then(Times(PadLeft, 4), {PadY, PadUp}), Then(Times(PadRight, 4), {PadY})));
    twin.pad_taps(6, {PadBack});
    twin.pad_taps(5, {PadA}, 2500);
    PlayFriend();
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_EQ(Log(),
              "\nPlayer 1 - Tie!\nTotal Lines : 1\nFinal Score : 100\nFinal Level : 1\nPieces Placed : 3\n"
              "\nPlayer 2 - Tie!\nTotal Lines : 1\nFinal Score : 100\nFinal Level : 1\nPieces Placed : 3\n");
    closegraph();
}

}  // namespace
