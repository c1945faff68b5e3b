// The results log and the solo and two-player games, played through the
// headless twin in a scratch folder.
#include "shell/games.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/records.h"
#include "player/cplayer.h"
#include "shell/brixelai.h"
#include "shell/games.h"
#include "shell/gamescreen.h"
#include "support.h"

namespace {

using support::Count;

// The length is given because each key starts with a zero byte; built from the bare literal, the
// string would end there and be empty.
const std::string Left("\0K", 2);
const std::string Right("\0M", 2);
const std::string Down("\0P", 2);

// Appends whole strings, so the zero bytes inside the arrow keys survive; a count of zero gives an
// empty string.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

// Spells out the expected record separately from ResultsRecord. The name must already carry its
// verdict, such as "AI - Tie!", and the "AI Level" line is left to the caller to append.
std::string Record(const std::string& name, int lines, int score, int level, int pieces) {
    std::ostringstream s;
    s << "\n"
      << name << "\nTotal Lines : " << lines << "\nFinal Score : " << score << "\nFinal Level : " << level
      << "\nPieces Placed : " << pieces << "\n";
    return s.str();
}

// True when the screen shows exactly `text` at (x, y) in white and nothing
// anywhere else.
bool ScreenShowsOnly(const platform::HeadlessTwin& twin, int x, int y, const char* text) {
    const int before = getcolor();
    // Counted before the text is erased, because a screen that was blank from the start would also
    // pass the all-black check below.
    const int white = Count(twin, 15, 0, 0, 640, 480);
    // Drawing the same text in colour 0 removes exactly its own pixels, so whatever is still lit
    // afterwards is something else or a text in another place.
    setcolor(0);
    outtextxy(x, y, text);
    const bool clear = Count(twin, 0, 0, 0, 640, 480) == 640 * 480;
    // The text is put back and the colour restored, since this runs in the middle of a game that
    // goes on drawing.
    setcolor(15);
    outtextxy(x, y, text);
    setcolor(before);
    return clear && white > 0;
}

// Every test runs in a fresh empty current folder.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.ready()); }
    static std::string Log() { return support::ReadFile("Results.txt"); }

    support::ScratchFolder scratch;
};

class ResultsLog : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    }
    void TearDown() override {
        closegraph();
        ScratchFolder::TearDown();
    }
    // Sets the counters directly so that records can be checked without playing a game. All but
    // the score are narrowed to 16 bits, so values must stay within 32767.
    static void Figures(CPlayer& p, int lines, float score, int level, int pieces) {
        p.PlayField.NumLines = static_cast<int16_t>(lines);
        p.PlayField.Score = score;
        p.PLevel = static_cast<int16_t>(level);
        p.PlayField.TotPieces = static_cast<int16_t>(pieces);
    }
    platform::HeadlessTwin twin;
};

TEST_F(ResultsLog, GameAgainstTheComputerAppendsTheWorkedExample) {
    CPlayer human(0, 50);
    CPlayer computer(310, 50);
    Figures(human, 23, 2900.0f, 2, 74);
    Figures(computer, 18, 2100.0f, 1, 63);
    clearviewport();
    // Outcome is asked from each side, hence the swapped arguments: 2900 against 2100 makes the
    // first a winner and the second a loser. The extra 20 yields the "AI Level : 20 ms" line. Both
    // records go to the log in one call.
    AppendResults(human.ResultsRecord("Player 1", Outcome(human, computer)) +
                  computer.ResultsRecord("AI", Outcome(computer, human), 20));
    EXPECT_EQ(Log(),
              "\nPlayer 1 - Winner!\nTotal Lines : 23\nFinal Score : 2900\nFinal Level : 2\nPieces Placed : 74\n"
              "\nAI - Loser!\nTotal Lines : 18\nFinal Score : 2100\nFinal Level : 1\nPieces Placed : 63\n"
              "AI Level : 20 ms\n");
}

TEST_F(ResultsLog, RecordsFollowWhatIsThereWithEveryOutcome) {
    {
        // The inner block closes the stream, so the old record is on disk before Log reads it.
        std::ofstream old("Results.txt", std::ios::binary);
        old << "\nPlayer\nTotal Lines : 5\nFinal Score : 500\nFinal Level : 1\nPieces Placed : 30\n";
    }
    const std::string before = Log();
    CPlayer p(160, 50);
    clearviewport();
    // Outcomes 0, 1 and 2 add a verdict to the name; values outside that range, here -2, -1 and 3,
    // leave it bare.
    const struct {
        int outcome;
        const char* name_line;
    } cases[] = {{-1, "Player"},       {0, "Player - Loser!"}, {1, "Player - Winner!"},
                 {2, "Player - Tie!"}, {3, "Player"},          {-2, "Player"}};
    // Starting from the old contents makes the comparison fail if an append truncates the log or
    // disturbs earlier records.
    std::string expected = before;
    for (const auto& t : cases) {
        AppendResults(p.ResultsRecord("Player", t.outcome));
        expected += Record(t.name_line, 0, 0, 1, 0);
    }
    EXPECT_EQ(Log(), expected);
}

TEST_F(ResultsLog, LongNameIsCutSoTheVerdictStillFits) {
    CPlayer p(160, 50);
    const std::string name(150, 'n');
    // 89 characters of the name plus the 10 of " - Winner!" make a line of 99. Without a verdict,
    // as in the next check, all 150 characters stay.
    EXPECT_EQ(p.ResultsRecord(name.c_str(), 1), Record(std::string(89, 'n') + " - Winner!", 0, 0, 1, 0));
    EXPECT_EQ(p.ResultsRecord(name.c_str(), -1), Record(name, 0, 0, 1, 0));
}

TEST_F(ResultsLog, FiguresShowInThePlayersArea) {
    CPlayer p(310, 50);
    Figures(p, 7, 700.0f, 1, 19);
    clearviewport();
    p.PrintData("Player 2", 2);
    // Positions follow the player's left edge at 310: the name line sits 50 to the right of it,
    // the figures 80.
    const struct {
        int x, y;
        const char* text;
    } lines[] = {{360, 150, "Player 2 - Tie!"},
                 {390, 200, "Total Lines : 7"},
                 {390, 250, "Final Score : 700"},
                 {390, 300, "Final Level : 1"},
                 {390, 350, "Pieces Placed : 19"}};
    setcolor(0);
    for (const auto& l : lines) {
        // Looks only at the first character's cell; erasing the full text then proves the rest,
        // because wrong or misplaced characters would leave lit pixels for the final count.
        EXPECT_GT(Count(twin, 15, l.x, l.y, 8, 8), 0) << l.text;
        outtextxy(l.x, l.y, l.text);
    }
    // Nothing else shows: no "AI Level" line on screen.
    EXPECT_EQ(Count(twin, 0, 0, 0, 640, 480), 640 * 480);
}

// The message names the log's full path, so that a user can find it.
std::string Says(const std::string& reason) { return "^" + support::FullPath("Results.txt") + ": " + reason + "\n$"; }

TEST_F(ResultsLog, LogThatCannotBeOpenedEndsTheProgramSayingWhy) {
    // A directory under the log's name makes opening it for writing fail, whatever rights the user
    // running the tests has.
    ASSERT_EQ(mkdir("Results.txt", 0755), 0);
    CPlayer p(160, 50);
    // EXPECT_EXIT runs the statement in a child process, so the exit ends the child and the test
    // carries on to remove the directory.
    EXPECT_EXIT(AppendResults(p.ResultsRecord("Player", -1)), ::testing::ExitedWithCode(1), Says("Is a directory"));
    EXPECT_EQ(rmdir("Results.txt"), 0);
}

// A game's records go whole or not at all: a file-size limit with room for
// the human's record alone keeps neither, and the log stays byte for byte.
TEST_F(ResultsLog, GameThatCannotBeWrittenWholeEndsTheProgramSayingWhy) {
    CPlayer human(0, 50);
    CPlayer computer(310, 50);
    const std::string old = Record("Player", 5, 500, 1, 30);
    {
        std::ofstream log("Results.txt", std::ios::binary);
        log << old;
    }
    const std::string first = human.ResultsRecord("Player 1", 2);
    const std::string game = first + computer.ResultsRecord("AI", 2, 20);
    const auto room_for_the_human_alone = [&] {
        struct rlimit r;
        // The 20 spare bytes are fewer than the computer's record needs, so the limit falls inside
        // the second record and the write can only be partial.
        r.rlim_cur = old.size() + first.size() + 20;
        r.rlim_max = RLIM_INFINITY;
        // The limit is set inside the child, so the test process itself stays unrestricted.
        // Crossing it also raises SIGXFSZ, which kills a process by default, so exit code 1
        // requires that signal to be ignored or handled.
        setrlimit(RLIMIT_FSIZE, &r);
        AppendResults(game);
    };
    EXPECT_EXIT(room_for_the_human_alone(), ::testing::ExitedWithCode(1), Says("File too large"));
    EXPECT_EQ(Log(), old);

    ASSERT_EQ(std::remove("Results.txt"), 0);
    // /dev/full opens normally but fails writes with "no space left", so this reaches the write
    // error and not the open error tested above.
    ASSERT_EQ(symlink("/dev/full", "Results.txt"), 0);
    EXPECT_EXIT(AppendResults(game), ::testing::ExitedWithCode(1), Says("No space left on device"));
}

// The face says when graphics close, so the order of the ending shows.
class ClosingTwin : public platform::HeadlessTwin {
public:
    // Writes to stderr because that is the stream EXPECT_EXIT matches, which puts this line and
    // the error message in one ordered text.
    void close() override { std::fprintf(stderr, "graphics closed\n"); }
};

// A plain TEST with its own twin, since the ResultsLog fixture would bring an ordinary one that
// prints nothing on closing.
TEST(ResultsLogEnding, GraphicsCloseBeforeTheLineIsPrinted) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    ClosingTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    ASSERT_EQ(symlink("/dev/full", "Results.txt"), 0);
    CPlayer p(160, 50);
    EXPECT_EXIT(AppendResults(p.ResultsRecord("Player", -1)), ::testing::ExitedWithCode(1),
                "^graphics closed\n" + support::FullPath("Results.txt") + ": No space left on device\n$");
}

class Games : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // A fixed clock keeps runs repeatable; tests that depend on getting bars set it again to
        // reach hundredths 50.
        twin.set_time_of_day(12, 0, 0, 0);
    }
    platform::HeadlessTwin twin;
};

// From the menu: the first bar falls by gravity alone, two rows are cleared
// with bars moved to either wall, then bars are dropped in the middle until
// the stack reaches row 1. Every deal happens at hundredths 50, which deals
// bars.
TEST_F(Games, WholeSoloGameFromTheMenuToGameOverAndItsRecord) {
    // 600 ms after 11:59:59.90 is 12:00:00.50, the moment the menu choice starts the game.
    twin.set_time_of_day(11, 59, 59, 90);
    // The whole script is queued first and runs inside BrixelMain, so what the screen showed is
    // kept in these flags and asserted after it returns.
    bool mid_game_ok = false;
    bool game_over_ok = false;
    bool results_ok = false;
    twin.keys(Down, 100);
    twin.keys("\r", 500);  // 600 ms: the player is made, at hundredths 50
    twin.call(
        [&] {
            // 19 steps down in 28.5 s: the bar in row 19, still falling.
            mid_game_ok = Count(twin, 1, 180 + 16 * 4, 50 + 20 * 19, 64, 20) > 0 &&
                          Count(twin, 15, 180, 30, 64, 8) > 0 && Count(twin, 15, 375, 470, 256, 8) > 0;
        },
        29100 - 600);
    // The field is 12 columns wide and a bar starts in columns 4 to 7, so four moves reach either
    // wall. The fallen bar plus left and right fill one row; left, middle and right fill the next.
    // With the 19 last drops that makes 1 + 2 + 3 + 19 = 25 pieces.
    twin.keys(Repeat(Left, 4) + " " + Repeat(Right, 4) + " " + Repeat(Left, 4) + "  " + Repeat(Right, 4) + " " +
                  std::string(19, ' '),
              31600 - 29100);
    twin.call([&] { game_over_ok = ScreenShowsOnly(twin, 279, 239, "Game Over"); }, 1000);
    twin.call(
        [&] {
            results_ok = Count(twin, 15, 210, 150, 48, 8) > 0 && Count(twin, 15, 240, 350, 144, 8) > 0 &&
                         Count(twin, 15, 375, 470, 256, 8) == 0;
        },
        2000);
    twin.keys("z", 100);
    twin.keys("q", 100);

    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_TRUE(twin.script_done());
    EXPECT_TRUE(mid_game_ok);
    EXPECT_TRUE(game_over_ok);
    EXPECT_TRUE(results_ok);
    EXPECT_EQ(Log(), Record("Player", 2, 200, 1, 25));
}

// The game is finished once "Game Over" shows: its records are in the log
// from then on, before the pause, so nothing that ends the program there
// (a closed window, a signal) can lose them.
TEST_F(Games, RecordsAreInTheLogAsSoonAsGameOverShows) {
    const std::string tie = Record("Player 1 - Tie!", 0, 0, 1, 0);
    const struct {
        const char* what;
        const char* first;  // keys before q
        void (*play)();
        std::string log;
    } cases[] = {
        {"alone", "", PlayAlone, Record("Player", 0, 0, 1, 0)},
        {"against a friend", "", PlayFriend, tie + Record("Player 2 - Tie!", 0, 0, 1, 0)},
        {"against the computer", "1", PlayComputer, tie + Record("AI - Tie!", 0, 0, 1, 0) + "AI Level : 30 ms\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case compares the complete log, so records of the case before must go.
        std::remove("Results.txt");
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        std::string during_pause;
        bool game_over = false;
        twin.keys(c.first, 10);
        twin.keys("q", 10);
        twin.call(
            [&] {
                // Searches the full width because the text starts at x = 279 in a solo game but at
                // 319 with two players.
                game_over = Count(twin, 15, 0, 230, 640, 20) > 0;
                during_pause = Log();
            },
            10);
        twin.keys("z", 2500);
        c.play();
        EXPECT_TRUE(twin.script_done());
        EXPECT_TRUE(game_over);
        EXPECT_EQ(during_pause, c.log);
        // The same text after the game returns shows that the records were not written a second
        // time once the pause ended.
        EXPECT_EQ(Log(), c.log);
        closegraph();
    }
}

// Another program holding the results log locked: the lock on a
// description of the file of its own, as another program's would be.
class OtherProgramsLock {
public:
    OtherProgramsLock() : fd(open("Results.txt", O_RDWR | O_APPEND | O_CREAT, 0644)) {
        locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
    }
    ~OtherProgramsLock() { release(); }
    void release() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    bool held() const { return locked && fd >= 0; }

private:
    int fd;
    bool locked;
};

// Scripts what happens at moments of simulated time from the start.
struct Moment {
    long long at_ms;
    std::function<void()> fn;
    std::string keys;
};

void Script(platform::HeadlessTwin& twin, std::vector<Moment> moments) {
    std::stable_sort(moments.begin(), moments.end(),
                     [](const Moment& a, const Moment& b) { return a.at_ms < b.at_ms; });
    long long at = 0;
    for (const Moment& m : moments) {
        if (m.fn) {
            twin.call(m.fn, m.at_ms - at);
        } else {
            twin.keys(m.keys, m.at_ms - at);
        }
        at = m.at_ms;
    }
}

// A log another program holds locked holds nothing up: "Game Over" shows
// for its two seconds and then the results, while the records wait (and
// the faces show a note that says so), for as long as it takes, also past
// the few seconds after which a program with no face gives up. They go in
// whole as soon as the lock is free; a key pressed before that does not
// leave the results.
TEST_F(Games, LogLockedByAnotherProgramHoldsNothingUpAndGetsTheRecordsOnceFree) {
    const std::string old = Record("Player 2 - Winner!", 3, 300, 1, 19);
    const std::string game = Record("Player", 0, 0, 1, 0);
    const struct {
        const char* what;
        long long free_ms;
        long long leaves_ms;  // the key that leaves the results
    } cases[] = {
        {"free during Game Over", 1000, 4000},
        {"free while the results show", 10000, 10500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream log("Results.txt", std::ios::binary);
            log << old;
        }
        OtherProgramsLock other;
        ASSERT_TRUE(other.held());
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        const long long start = twin.now_ms();
        bool waits_at_game_over = false, game_over_at_500 = false, game_over_at_1900 = false, results_at_3000 = false;
        bool waits_at_3000 = true, waits_after_free = true;
        std::string log_at_game_over, log_at_3000, log_after_free;
        const auto results_show = [&] { return Count(twin, 15, 210, 150, 48, 8) > 0; };
        std::vector<Moment> moments = {
            {10, nullptr, "q"},
            {500,
             [&] {
                 waits_at_game_over = platform::append_waits();
                 log_at_game_over = Log();
                 game_over_at_500 = ScreenShowsOnly(twin, 279, 239, "Game Over");
             },
             ""},
            {1900, [&] { game_over_at_1900 = ScreenShowsOnly(twin, 279, 239, "Game Over"); }, ""},
            {3000,
             [&] {
                 waits_at_3000 = platform::append_waits();
                 log_at_3000 = Log();
                 results_at_3000 = results_show();
             },
             ""},
            {4000, nullptr, "z"},
            {c.free_ms, [&] { other.release(); }, ""},
            {c.free_ms + 30,
             [&] {
                 waits_after_free = platform::append_waits();
                 log_after_free = Log();
             },
             ""},
        };
        if (c.leaves_ms != 4000) {
            moments.push_back({c.leaves_ms, nullptr, "y"});
        }
        Script(twin, moments);
        PlayAlone();
        EXPECT_TRUE(twin.script_done());
        EXPECT_EQ(twin.now_ms() - start, c.leaves_ms);
        EXPECT_TRUE(waits_at_game_over);
        EXPECT_EQ(log_at_game_over, old);
        EXPECT_TRUE(game_over_at_500);
        EXPECT_TRUE(game_over_at_1900);
        EXPECT_TRUE(results_at_3000);
        EXPECT_EQ(waits_at_3000, c.free_ms > 3000);
        EXPECT_EQ(log_at_3000, c.free_ms > 3000 ? old : old + game);
        EXPECT_FALSE(waits_after_free);
        EXPECT_EQ(log_after_free, old + game);
        EXPECT_EQ(Log(), old + game);
        closegraph();
    }
}

// While the records wait for the lock, the window closed or a signal that
// ends the program ends it at once: with status 1, saying the records could
// not be written, and the log as it was.
TEST_F(Games, EndingWhileTheLogIsLockedSaysTheRecordsWereNotWritten) {
    const std::string old = Record("Player 2 - Winner!", 3, 300, 1, 19);
    const struct {
        const char* what;
        long long at_ms;
        void (*end)();
    } cases[] = {
        {"SIGTERM during Game Over", 500, [] { raise(SIGTERM); }},
        {"SIGHUP with the results shown", 3000, [] { raise(SIGHUP); }},
        {"SIGINT with the results shown", 3000, [] { raise(SIGINT); }},
        {"the window closed with the results shown", 3000, [] { platform::end_if_append_waits(true); }},
    };
    const std::string says = "^" + support::FullPath("Results.txt") +
                             ": Locked by another program; the game's records could not be written\n$";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream log("Results.txt", std::ios::binary);
            log << old;
        }
        OtherProgramsLock other;
        ASSERT_TRUE(other.held());
        const auto play = [&] {
            int d = DETECT, m = 0;
            initgraph(&d, &m, "");
            Script(twin, {{10, nullptr, "q"}, {c.at_ms, c.end, ""}, {20000, nullptr, "z"}});
            PlayAlone();
        };
        EXPECT_EXIT(play(), ::testing::ExitedWithCode(1), says);
        EXPECT_EQ(Log(), old);
    }
    // With nothing waiting, the window closed ends the program as always.
    EXPECT_FALSE(platform::append_waits());
    platform::end_if_append_waits(true);
}

TEST_F(Games, QDuringThePauseDoesNotSkipTheResults) {
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    bool results_seen = false;
    twin.keys("q", 100);
    // Arrives during the pause after "Game Over". Were it still waiting when the results come up,
    // it would dismiss them before the check 1500 ms later.
    twin.keys("q", 1000);
    twin.call([&] { results_seen = Count(twin, 15, 210, 150, 48, 8) > 0; }, 1500);
    twin.keys("z", 100);
    PlayAlone();
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_TRUE(results_seen);
    EXPECT_EQ(Log(), Record("Player", 0, 0, 1, 0));
    EXPECT_EQ(Count(twin, 0, 0, 0, 640, 480), 640 * 480);
    closegraph();
}

TEST_F(Games, TwoPlayersWithEqualScoresTie) {
    // Keys sent a whole second into the game find the hundredths at 50 again, so both players are
    // dealt bars.
    twin.set_time_of_day(12, 0, 0, 50);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    bool screen_ok = false;
    bool game_over_ok = false;
    twin.call(
        [&] {
            screen_ok = Count(twin, 15, 20, 30, 64, 8) > 0 && Count(twin, 15, 330, 30, 64, 8) > 0 &&
                        Count(twin, 15, 375, 470, 256, 8) > 0;
        },
        10);
    // Each clears one row with three bars; "Player 1" drops with x.
    twin.keys("aaaaxxddddx" + Left + "KKK " + " " + Right + "MMM " + "q", 990);
    twin.call([&] { game_over_ok = ScreenShowsOnly(twin, 319, 239, "Game Over"); }, 1000);
    twin.keys("z", 1500);
    PlayFriend();
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_TRUE(screen_ok);
    EXPECT_TRUE(game_over_ok);
    EXPECT_EQ(Log(), Record("Player 1 - Tie!", 1, 100, 1, 3) + Record("Player 2 - Tie!", 1, 100, 1, 3));
    closegraph();
}

TEST_F(Games, HigherScoreWinsAlthoughItsGameEndedFirst) {
    twin.set_time_of_day(12, 0, 0, 50);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    bool results_ok = false;
    // "Player 2" clears a row, then tops out; "Player 1" only drops twice.
    twin.keys("xx" + std::string("KKKK  MMMM ") + std::string(19, ' '), 1000);
    twin.call([&] { results_ok = Count(twin, 15, 50, 150, 8, 8) > 0 && Count(twin, 15, 360, 150, 8, 8) > 0; }, 2500);
    twin.keys("z", 10);
    PlayFriend();
    EXPECT_TRUE(twin.script_done());
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_TRUE(results_ok);
    // "Player 2" placed 3 bars for the row and 19 more to the top, 22 in all; its 100 points beat
    // 0 even though topping out ended its game.
    EXPECT_EQ(Log(), Record("Player 1 - Loser!", 0, 0, 1, 2) + Record("Player 2 - Winner!", 1, 100, 1, 22));
    closegraph();
}

}  // namespace
