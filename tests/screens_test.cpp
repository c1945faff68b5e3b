// What each screen tells the face, through the headless twin: which screen
// it is and where the parts of its picture lie, what a tap on the picture
// gives, and which events a phone feels.
#include "shell/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/sound.h"
#include "shell/brixelai.h"
#include "shell/difficulty.h"
#include "shell/menu.h"
#include "support.h"

namespace {

using platform::Area;
using platform::ScreenParts;

const std::string Down("\0P", 2);

bool Inside(const Area& inner, const Area& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

bool Apart(const Area& a, const Area& b) { return a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0; }

// The screens said, a screen said again at once (the menu's highlight
// moving) counted once.
std::vector<platform::ScreenKind> Kinds(const platform::HeadlessTwin& twin) {
    std::vector<platform::ScreenKind> kinds;
    for (const ScreenParts& s : twin.screens()) {
        if (kinds.empty() || kinds.back() != s.kind) {
            kinds.push_back(s.kind);
        }
    }
    return kinds;
}

const ScreenParts* First(const platform::HeadlessTwin& twin, platform::ScreenKind kind) {
    for (const ScreenParts& s : twin.screens()) {
        if (s.kind == kind) {
            return &s;
        }
    }
    return nullptr;
}

// What the design draws where (the player's layout, the menu's and the
// demonstration's places): each part holds all of its own and none of its
// neighbour's.
TEST(Screens, EachScreenSaysWhatItIsAndWhereItsPartsLie) {
    platform::HeadlessTwin twin;
    twin.keys("\r", 500);  // Play Computer!
    twin.keys("1", 100);
    twin.keys("q", 500);    // ends the game
    twin.keys("\r", 3000);  // leaves the results
    twin.keys(Down + Down, 100);
    twin.keys("\r", 100);  // Play a friend
    twin.keys("q", 500);
    twin.keys("\r", 3000);
    twin.keys(Down + Down + Down, 100);
    twin.keys("\r", 100);  // the key guide
    twin.keys("\r", 500);
    twin.keys("q", 100);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_TRUE(twin.script_done());
    using namespace platform;
    EXPECT_EQ(Kinds(twin), std::vector<ScreenKind>({ScreenMenu, ScreenDifficulty, ScreenOnePlayer, ScreenGameOver,
                                                    ScreenResults, ScreenMenu, ScreenTwoPlayers, ScreenGameOver,
                                                    ScreenResults, ScreenMenu, ScreenPage, ScreenMenu}));

    const ScreenParts* menu = First(twin, ScreenMenu);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 6; i++) {
        // "Who made this awesome program?", the longest, is 30 letters.
        EXPECT_TRUE(Inside({50, 150 + 50 * i, 50 + 8 * 30 - 1, 157 + 50 * i}, menu->own)) << "entry " << i;
    }
    EXPECT_TRUE(Inside({200, 20, 415, 43}, menu->heading));  // the title
    EXPECT_TRUE(Inside({338, 49, 532, 451}, menu->other));   // the demonstration's field
    EXPECT_TRUE(Inside({550, 129, 616, 211}, menu->other));  // and its next piece
    EXPECT_TRUE(Apart(menu->own, menu->other) && Apart(menu->heading, menu->other));
    EXPECT_TRUE(is_empty(menu->room));

    const ScreenParts* game = First(twin, ScreenOnePlayer);
    ASSERT_NE(game, nullptr);
    const Area own[] = {
        {20, 30, 83, 37},      // "Player 1"
        {19, 49, 213, 451},    // the field's outline
        {231, 129, 297, 211},  // the next piece's box
        {220, 350, 323, 357},  // a score of five digits
        {220, 410, 299, 417},  // "Level : 10"
    };
    for (const Area& a : own) {
        EXPECT_TRUE(Inside(a, game->own)) << a.x0 << ", " << a.y0;
        EXPECT_TRUE(Apart(a, game->room)) << a.x0 << ", " << a.y0;
    }
    EXPECT_TRUE(Inside(game->room, game->own));
    EXPECT_TRUE(Inside({329, 49, 523, 451}, game->other));  // the computer's field
    EXPECT_TRUE(Inside({330, 30, 393, 37}, game->other));   // "Computer"
    EXPECT_TRUE(Apart(game->own, {329, 30, 523, 451}));     // none of it in the human's part
    EXPECT_TRUE(game->taps.empty());

    // The rest is shown whole.
    for (ScreenKind kind : {ScreenDifficulty, ScreenTwoPlayers, ScreenGameOver, ScreenResults, ScreenPage}) {
        const ScreenParts* s = First(twin, kind);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(is_empty(s->own) && is_empty(s->other) && is_empty(s->heading)) << kind;
    }
}

// The menu on the twin, a tap scripted on it.
class Taps : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
    }
    void TearDown() override { closegraph(); }
    // The colour of entry i's first letter's pixels: 10 highlighted, 15 not.
    int entry_colour(int i) const { return support::Count(twin, 10, 50, 150 + 50 * i, 8, 8) > 0 ? 10 : 15; }
    platform::HeadlessTwin twin;
};

// From any highlight, a tap anywhere on an entry's line, or halfway to the
// next, shows the highlight there a moment, then chooses it.
TEST_F(Taps, AnEntryTappedIsHighlightedThenChosen) {
    const struct {
        int downs;  // the highlight moved down this often first
        int x, y;   // where the tap lands
        int chosen;
    } cases[] = {
        {0, 100, 204, 1},  // "Play alone", on its letters
        {0, 45, 130, 0},   // the first entry, at the edge of its line
        {3, 280, 179, 1},  // up from the fourth, at the top of "Play alone"'s line
        {5, 60, 404, 5},   // the highlighted one
        {1, 60, 428, 5},   // below the last line
        {4, 200, 254, 2},  // "Play a friend", up from the fifth
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.downs) + " downs, a tap at " + std::to_string(t.x) + ", " + std::to_string(t.y));
        std::string downs;
        for (int i = 0; i < t.downs; i++) {
            downs += Down;
        }
        twin.keys(downs, 100);
        twin.tap(t.x, t.y, 100);
        int shown = -1;
        twin.call(
            [&] {
                for (int i = 0; i < 6; i++) {
                    shown = entry_colour(i) == 10 ? i : shown;
                }
            },
            60);
        EXPECT_EQ(menu(), t.chosen);
        EXPECT_EQ(shown, t.chosen) << "the highlight before the choice";
        EXPECT_TRUE(twin.script_done());
    }
}

TEST_F(Taps, ATapOffTheEntriesOrWhilePausedChoosesNothing) {
    twin.tap(400, 200, 100);  // the demonstration
    twin.tap(100, 60, 100);   // above the first entry, below the title
    twin.tap(-1, -1, 100);    // off the picture
    twin.pause_key(100);
    twin.tap(100, 304, 100);  // ends the pause only
    twin.call([&] { EXPECT_FALSE(twin.paused()); }, 10);
    twin.tap(100, 354, 300);  // "Who made this awesome program?"
    EXPECT_EQ(menu(), 4);
    EXPECT_TRUE(twin.script_done());
}

// A second tap while the first one's choice waits gives nothing; the pause
// beginning meanwhile drops the choice.
TEST_F(Taps, OneTapAtATime) {
    twin.tap(100, 204, 100);  // "Play alone"
    twin.tap(100, 254, 50);   // "Play a friend", before the first chose
    EXPECT_EQ(menu(), 1);

    twin.tap(100, 254, 100);
    twin.pause_key(50);
    twin.keys(" ", 300);   // ends the pause
    twin.keys("\r", 100);  // chooses what the tap highlighted
    EXPECT_EQ(menu(), 2);
    EXPECT_TRUE(twin.script_done());
}

TEST_F(Taps, ADifficultyLineChoosesItsPace) {
    const struct {
        int x, y;
        int result;
    } cases[] = {
        {140, 154, 30}, {300, 178, 30}, {300, 180, 20}, {150, 254, 10}, {400, 300, 5}, {530, 354, -1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.x) + ", " + std::to_string(t.y));
        twin.tap(t.x, t.y, 100);
        EXPECT_EQ(getdroptime(), t.result);
    }
    // The heading, the margin and the screen below the lines choose nothing.
    twin.tap(150, 104, 100);
    twin.tap(60, 204, 100);
    twin.tap(300, 420, 100);
    twin.keys("3", 100);
    EXPECT_EQ(getdroptime(), 10);
    EXPECT_TRUE(twin.script_done());
}

// The results, the pages and the menu after them, all by taps; the
// settings, shown whole, take none.
TEST(ProgramTaps, TheResultsAndThePagesGoOnWithATap) {
    platform::HeadlessTwin twin;
    twin.tap(100, 204, 500);  // Play alone
    twin.keys("q", 500);
    twin.tap(300, 300, 3000);               // leaves the results
    twin.tap(100, 304, 500);                // the key guide
    twin.tap(600, 10, 500);                 // leaves it
    twin.keys(std::string("\0=", 2), 500);  // F3: the best results
    twin.tap(300, 200, 500);                // leave them
    twin.keys(std::string("\0<", 2), 500);  // F2: the settings
    twin.tap(100, 204, 500);                // chooses nothing there
    twin.keys("q", 500);
    twin.tap(100, 404, 500);  // leaves the game
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    using namespace platform;
    EXPECT_EQ(Kinds(twin),
              std::vector<ScreenKind>({ScreenMenu, ScreenOnePlayer, ScreenGameOver, ScreenResults, ScreenMenu,
                                       ScreenPage, ScreenMenu, ScreenPage, ScreenMenu, ScreenSettings, ScreenMenu}));
    const ScreenParts* settings = First(twin, ScreenSettings);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(is_empty(settings->own) && settings->taps.empty());
}

// The game online's form, and the page of a server not reached, which a
// tap leaves.
TEST(ProgramTaps, TheGameOnlinesFormIsShownWholeAndItsProblemGoesOnWithATap) {
    platform::HeadlessTwin twin;
    twin.keys(std::string("\0>", 2), 500);  // F4
    twin.keys("ws://127.0.0.1:9\r", 300);
    twin.tap(300, 200, 500);  // leaves the problem's page
    twin.keys("q", 500);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    using namespace platform;
    EXPECT_EQ(Kinds(twin), std::vector<ScreenKind>({ScreenMenu, ScreenOnline, ScreenPage, ScreenMenu}));
    const ScreenParts* form = First(twin, ScreenOnline);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(is_empty(form->own) && form->taps.empty());
}

// A phone shakes for the player's own pieces and rows, sound on or off,
// never for the computer's, which are heard, nor the demonstration's.
TEST(FeltSounds, ThePlayersOwnAreFeltTheComputersOnlyHeard) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        platform::HeadlessTwin twin;
        platform::set_sound(sound);
        twin.keys("\r", 30000);  // Play Computer!, after half a minute of the demonstration
        twin.keys("4", 100);     // the computer steps 20 times a second
        for (int i = 0; i < 3; i++) {
            twin.keys(" ", 1000);  // three of the player's pieces dropped
        }
        twin.keys("q", 400);
        twin.keys("\r", 3000);
        twin.keys("q", 100);
        EXPECT_EQ(BrixelMain(), 0);
        EXPECT_TRUE(twin.script_done());
        std::vector<platform::SoundEvent> felt;
        for (const auto& s : twin.felt()) {
            EXPECT_GE(s.ms, 30000) << "felt in the menu";
            felt.push_back(s.event);
        }
        EXPECT_EQ(felt, std::vector<platform::SoundEvent>(
                            {platform::SoundLock, platform::SoundLock, platform::SoundLock, platform::SoundGameOver}));
        int heard_locks = 0;
        for (const auto& s : twin.sounds()) {
            heard_locks += s.event == platform::SoundLock;
        }
        if (sound) {
            EXPECT_GT(heard_locks, 3) << "the computer's pieces are heard";
        } else {
            EXPECT_TRUE(twin.sounds().empty());
        }
    }
}

}  // namespace
