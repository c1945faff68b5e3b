// When the game's timed steps happen, on the twin's clock: every gravity,
// computer and demonstration step falls in the hundredth the elapsed-time
// rule gives it, whatever keys come meanwhile, and the game waits in between
// instead of polling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/games.h"
#include "shell/menu.h"
#include "support.h"

namespace {

using support::ChangeTimes;

// A scripted moment, in simulated milliseconds since the twin was made:
// bytes to type or, with stall_ms, the program held up that long (a
// suspended laptop, the Pause key).
struct Moment {
    long long at_ms;
    std::string bytes;
    long long stall_ms;
};

struct Box {
    int x, y, w, h;
};

// Fields' insides: the solo player's, the left and right players', the
// demonstration's.
const Box Solo = {180, 50, 192, 400};
const Box Left = {20, 50, 192, 400};
const Box Right = {330, 50, 192, 400};
const Box Demo = {339, 50, 192, 400};

enum Mode { Alone, Friend, Computer, Menu };

void Play(Mode mode) {
    switch (mode) {
        case Alone:
            PlayAlone();
            break;
        case Friend:
            PlayFriend();
            break;
        case Computer:
            PlayComputer();
            break;
        case Menu:
            menu();
            break;
    }
}

struct Case {
    const char* name;
    Mode mode;
    int hour, minute, second, hundredths;  // the clock when the game starts
    std::vector<Moment> script;
    long long end_ms;  // q, and a key for the results (the menu has none)
    Box box;
    std::vector<long long> steps;
};

// Plays the case on a fresh twin; the times of the passes that drew in its
// box before end_ms.
std::vector<long long> StepTimes(const Case& c) {
    platform::HeadlessTwin twin;
    twin.keep_passes(true);
    twin.set_time_of_day(c.hour, c.minute, c.second, c.hundredths);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    long long at = 0;
    for (const Moment& moment : c.script) {
        if (moment.stall_ms > 0) {
            const long long stall = moment.stall_ms;
            twin.call([&twin, stall] { twin.advance_ms(stall); }, moment.at_ms - at);
        } else {
            twin.keys(moment.bytes, moment.at_ms - at);
        }
        at = moment.at_ms;
    }
    twin.keys("q", c.end_ms - at);
    if (c.mode != Menu) {
        twin.keys("\r", 3000);
    }
    Play(c.mode);
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    closegraph();
    std::vector<long long> times;
    for (long long t : ChangeTimes(twin, c.box.x, c.box.y, c.box.w, c.box.h)) {
        if (t < c.end_ms) {
            times.push_back(t);
        }
    }
    return times;
}

// Each case lists the passes that drew in the box: the first draws the
// game's screen, each further one is a step. z is a byte every screen
// ignores; a two-byte arrow is read in two passes.
TEST(Timing, StepsFallInTheirHundredthWhateverKeysCome) {
    const Case cases[] = {
        {"gravity alone", Alone, 12, 0, 0, 0, {}, 3200, Solo, {0, 1500, 3000}},
        {"a key in the hundredth gravity falls due", Alone, 12, 0, 0, 0, {{1500, "z", 0}}, 3200, Solo, {0, 1500, 3000}},
        {"a key late in that hundredth", Alone, 12, 0, 0, 0, {{1509, "z", 0}}, 3200, Solo, {0, 1500, 3000}},
        {"a key just before", Alone, 12, 0, 0, 0, {{1499, "z", 0}}, 3200, Solo, {0, 1500, 3000}},
        {"both bytes of an arrow key in that hundredth",
         Alone,
         12,
         0,
         0,
         0,
         {{1500, std::string("\0K", 2), 0}},
         3200,
         Solo,
         {0, 1500, 1500, 3000}},
        {"two players, a key in their hundredth: left",
         Friend,
         12,
         0,
         0,
         0,
         {{1500, "z", 0}},
         3200,
         Left,
         {0, 1500, 3000}},
        {"two players, a key in their hundredth: right",
         Friend,
         12,
         0,
         0,
         0,
         {{1500, "z", 0}},
         3200,
         Right,
         {0, 1500, 3000}},
        // The difficulty screen shows at 0; its key 1 at 100 ms starts the
        // game, whose computer steps every 30 hundredths, the first time on
        // the first pass.
        {"the computer's steps, a key in their hundredth",
         Computer,
         12,
         0,
         0,
         0,
         {{100, "1", 0}, {400, "z", 0}, {700, "zz", 0}},
         1000,
         Right,
         {0, 100, 100, 400, 700}},
        {"the human's gravity beside the computer",
         Computer,
         12,
         0,
         0,
         0,
         {{100, "1", 0}, {1600, "z", 0}},
         3200,
         Left,
         {0, 100, 1600, 3100}},
        // The demonstration steps every 15 hundredths from the menu's
        // start, moving its piece left to the wall (the target set below).
        {"the demonstration, a key in its hundredth",
         Menu,
         12,
         0,
         0,
         0,
         {{300, "z", 0}},
         700,
         Demo,
         {0, 150, 300, 450, 600}},
        // By the rule the step is due at midnight: 50 + 10752 hundredths
        // have passed then.
        {"gravity at midnight", Alone, 23, 59, 59, 50, {}, 2100, Solo, {0, 500, 2000}},
        // Held up 250 s across midnight, the rule's count wraps negative:
        // due at once when the program goes on.
        {"a long pause across midnight", Alone, 23, 58, 0, 0, {{1000, "", 250000}}, 253000, Solo, {0, 251000, 252500}},
        {"a long pause within the day", Alone, 12, 0, 0, 0, {{1000, "", 400000}}, 403000, Solo, {0, 401000, 402500}},
        // Gaps since the last step whose 16-bit count wraps round to a small
        // number (0 for 655.36 s, 1310.72 s, and 547.84 s across midnight):
        // long gaps, due the moment the program goes on.
        {"a pause of 327.68 s", Alone, 12, 0, 0, 0, {{1000, "", 326680}}, 330000, Solo, {0, 327680, 329180}},
        {"a pause of 655.36 s", Alone, 12, 0, 0, 0, {{1000, "", 654360}}, 658000, Solo, {0, 655360, 656860}},
        {"a pause of 655.40 s", Alone, 12, 0, 0, 0, {{1000, "", 654400}}, 658000, Solo, {0, 655400, 656900}},
        {"a pause of 700 s", Alone, 12, 0, 0, 0, {{1000, "", 699000}}, 702000, Solo, {0, 700000, 701500}},
        {"a pause of 1310.72 s", Alone, 12, 0, 0, 0, {{1000, "", 1309720}}, 1313000, Solo, {0, 1310720, 1312220}},
        {"a pause of 547.84 s across midnight",
         Alone,
         23,
         58,
         0,
         0,
         {{1000, "", 546840}},
         550000,
         Solo,
         {0, 547840, 549340}},
    };
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The demonstration's target: to the left of every piece's reach.
        DesiredX = c.mode == Menu ? -4 : 777;
        DesiredRot = 0;
        EXPECT_EQ(StepTimes(c), c.steps);
        std::remove("Results.txt");
    }
    DesiredX = 777;
}

}  // namespace

// The unlisted pace 6 has the computer step on every pass: once a hundredth,
// each pass a step the screen shows, and no pass between.
TEST(Timing, PaceSixStepsOncePerHundredth) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    DesiredX = 777;
    platform::HeadlessTwin twin;
    twin.keep_passes(true);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    twin.keys("6", 100);
    twin.keys("q", 1000);
    twin.keys("\r", 3000);
    PlayComputer();
    std::vector<long long> every_hundredth, passes, steps;
    for (long long t = 110; t < 1100; t += 10) {
        every_hundredth.push_back(t);
    }
    for (const platform::HeadlessTwin::Pass& p : twin.passes()) {
        if (p.us >= 110000 && p.us < 1100000) {
            passes.push_back(p.us / 1000);
        }
    }
    for (long long t : ChangeTimes(twin, Right.x, Right.y, Right.w, Right.h)) {
        if (t >= 110 && t < 1100) {
            steps.push_back(t);
        }
    }
    EXPECT_EQ(passes, every_hundredth);
    EXPECT_EQ(steps, every_hundredth);
    closegraph();
    DesiredX = 777;
}
