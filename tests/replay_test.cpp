// Replays on the headless twin: a game of every mode, played by a script
// with keys at awkward moments and a machine that is sometimes late, is
// kept as a replay, and the replay, played in a fresh twin, shows the same
// picture at every hundredth and the same results, and logs nothing.
#include "platform/replay.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/settings.h"
#include "platform/stream.h"
#include "shell/brixelai.h"
#include "shell/games.h"
#include "shell/replay.h"
#include "support.h"

namespace {

using platform::HeadlessTwin;
using Pictures = std::vector<HeadlessTwin::Picture>;

const std::string Left("\0K", 2), Right("\0M", 2), Down("\0P", 2), Up("\0H", 2);

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

void RemoveFolder(const std::string& folder) {
    for (const std::string& name : FilesIn(folder)) {
        std::remove((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
}

// A game to play: its mode and pace, when it starts and the computer's
// target then, and the keys of its script.
struct Game {
    const char* name;
    ReplayGame game;
    int hour, minute, second, hundredths;
    // Schedules the script on the twin.
    void (*script)(HeadlessTwin& twin, unsigned seed);
    unsigned seed;
};

// Keys of the mode's key map and bytes it ignores, at random moments that
// often share a hundredth with a step of the game, some at once, and now and
// then a machine that is late to wake (a stall) or a face that wakes early
// with nothing (a look), then q.
void Mixed(HeadlessTwin& twin, unsigned seed, const std::vector<std::string>& keys, int count) {
    std::mt19937 random(seed);
    for (int i = 0; i < count; i++) {
        const long long after = random() % 4 == 0 ? random() % 12 : random() % 400;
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

void AloneScript(HeadlessTwin& twin, unsigned seed) {
    // A key in the hundredth of the first gravity step, after it; and one
    // at its very moment.
    twin.keys(Left, 1505);
    twin.keys(Right, 1495);
    Mixed(twin, seed, {Left, Right, Down, Down, Down, Up, "x", Left, Right, " ", "z", "H"}, 160);
}

// Drops until the stack reaches the top; more are typed than the game
// reads, some at once as it ends.
void AloneToppingOut(HeadlessTwin& twin, unsigned) {
    for (int i = 0; i < 40; i++) {
        twin.keys(i % 3 == 0 ? std::string("x ") : std::string(" "), 150 + i % 7);
    }
}

// A turn typed in the hundredth of every gravity step, after it: when the
// step locks the piece, the turn is the next piece's. Then a machine late
// for a step, which moves every step after it.
void TurnAfterEveryStep(HeadlessTwin& twin, unsigned) {
    twin.keys("x", 1505);
    for (int step = 2; step <= 25; step++) {
        twin.keys("x", 1500);
    }
    twin.call([&twin] { twin.advance_ms(30); }, 1485);
    twin.keys("q", 6000);
}

void FriendScript(HeadlessTwin& twin, unsigned seed) {
    Mixed(twin, seed,
          {Left, Right, Down, Down, Up, "\\", " ", "a", "d", "s", "s", "1", "w", "x", "K", "a", "d", Left, Right}, 200);
}

void ComputerScript(HeadlessTwin& twin, unsigned seed) {
    Mixed(twin, seed, {Left, Right, Down, Down, Up, "x", Left, Right, Down, " "}, 150);
}

// Now and then a move or a turn, never down: a long game, in which the
// computer clears rows enough to go up levels.
void Sparse(HeadlessTwin& twin, unsigned seed) {
    std::mt19937 random(seed);
    const std::string keys[] = {Left, Right, "x", Up, Left + Left, Right + Right};
    for (int i = 0; i < 150; i++) {
        twin.keys(keys[random() % 6], 1000 + random() % 2000);
    }
}

// A replay kept, read back.
struct Kept {
    std::string text;
    platform::KeyStream stream;
};

class Replays : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        folder = scratch.path() + "/replays";
    }
    void TearDown() override {
        RemoveFolder(folder);
        DesiredX = 777;
        DesiredRot = 0;
        DesiredPieces = 0;
    }

    static void Open(HeadlessTwin& twin) {
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
        twin.keep_pictures(true);
    }

    static void PlayGame(const ReplayGame& g) {
        switch (g.mode) {
            case GameAlone:
                PlayAlone();
                break;
            case GameFriend:
                PlayFriend();
                break;
            case GameComputer:
                PlayComputerAt(g.pace);
                break;
            case GameOnline:
                // Needs a server: online_game_test.cpp.
                break;
        }
    }

    // Plays the game by its script; its pictures, and the replay it kept.
    Pictures Record(const Game& g, Kept* kept) {
        Pictures pictures;
        {
            HeadlessTwin twin;
            twin.set_time_of_day(g.hour, g.minute, g.second, g.hundredths);
            twin.keep_replays_in(folder);
            DesiredX = g.game.x;
            DesiredRot = g.game.rotation;
            DesiredPieces = g.game.pieces;
            Open(twin);
            g.script(twin, g.seed);
            PlayGame(g.game);
            closegraph();
            pictures = twin.pictures();
        }
        const std::vector<std::string> files = FilesIn(folder);
        EXPECT_EQ(files.size(), 1u);
        if (files.size() == 1) {
            kept->text = support::ReadFile(folder + "/" + files[0]);
            std::string why;
            EXPECT_TRUE(platform::read_stream(kept->text, &kept->stream, &why)) << why;
            std::remove((folder + "/" + files[0]).c_str());
        }
        return pictures;
    }

    // Plays the replay in a fresh twin, as a fresh program would, with the
    // player's keys of `viewer`.
    Pictures Replay(const Kept& kept, void (*viewer)(HeadlessTwin&) = nullptr) {
        HeadlessTwin twin;
        const int start = kept.stream.start;
        twin.set_time_of_day(start / 360000, start / 6000 % 60, start / 100 % 60, start % 100);
        twin.keep_replays_in(folder);
        DesiredX = 777;
        DesiredRot = 0;
        DesiredPieces = 0;
        Open(twin);
        if (viewer != nullptr) {
            viewer(twin);
        }
        ReplayGame game;
        std::string why;
        EXPECT_TRUE(ReadReplayGame(kept.stream.game, &game, &why)) << why;
        PlayReplay(kept.stream, game, "test.replay");
        closegraph();
        EXPECT_TRUE(FilesIn(folder).empty()) << "a replay kept a replay";
        return twin.pictures();
    }

    static int Count(const platform::KeyStream& s, char kind) {
        int n = 0;
        for (const platform::StreamEvent& e : s.events) {
            n += e.kind == kind;
        }
        return n;
    }

    support::ScratchFolder scratch;
    std::string folder;
};

// The first hundredth at which two picture logs part, for the message.
std::string FirstDifference(const Pictures& a, const Pictures& b) {
    for (size_t i = 0; i < a.size() || i < b.size(); i++) {
        if (i >= a.size() || i >= b.size() || !(a[i] == b[i])) {
            const long long h = i < a.size() ? a[i].hundredth : b[i].hundredth;
            return "pictures part at entry " + std::to_string(i) + ", hundredth " + std::to_string(h);
        }
    }
    return "";
}

TEST_F(Replays, EveryModePlaysAgainPixelForPixelWithItsResults) {
    const Game games[] = {
        {"alone", {GameAlone, 0, 777, 0, 0}, 9, 30, 0, 0, AloneScript, 1},
        {"alone, topping out", {GameAlone, 0, 777, 0, 0}, 9, 30, 0, 37, AloneToppingOut, 0},
        {"two players", {GameFriend, 0, 777, 0, 0}, 14, 5, 59, 99, FriendScript, 2},
        // The computer holds a target from before the game (the menu's).
        {"computer at 30", {GameComputer, 30, 6, 2, 9}, 17, 0, 0, 0, ComputerScript, 3},
        {"computer at 20", {GameComputer, 20, 777, 0, 0}, 8, 0, 0, 50, ComputerScript, 4},
        {"computer at 10", {GameComputer, 10, -1, 3, 0}, 8, 0, 0, 50, ComputerScript, 5},
        {"computer at 5", {GameComputer, 5, 777, 0, 0}, 8, 0, 0, 50, ComputerScript, 6},
        // Every pass a step, and across midnight.
        {"computer at 0", {GameComputer, 0, 777, 0, 0}, 23, 59, 45, 10, ComputerScript, 7},
        {"computer at 0, long", {GameComputer, 0, 777, 0, 0}, 6, 0, 0, 0, Sparse, 8},
    };
    int late = 0, quiet = 0;
    for (const Game& g : games) {
        SCOPED_TRACE(g.name);
        Kept kept;
        const Pictures played = Record(g, &kept);
        const std::string log = support::ReadFile("Results.txt");
        ASSERT_FALSE(kept.stream.events.empty());
        late += Count(kept.stream, 't');
        quiet += Count(kept.stream, 'q');

        const Pictures replayed = Replay(kept);
        // The game's pictures, then "Game Over" and the results screen.
        EXPECT_GT(played.size(), 10u);
        EXPECT_TRUE(played == replayed) << FirstDifference(played, replayed);
        EXPECT_EQ(support::ReadFile("Results.txt"), log) << "the replay logged its results again";
        std::remove("Results.txt");
    }
    // The scripts reached every kind of event.
    EXPECT_GT(late, 0);
    EXPECT_GT(quiet, 0);
}

// Keys of the players' own, given before a game is played.
void Use(const char* lines) {
    platform::Settings s = platform::default_settings();
    int line = 0;
    std::string why;
    ASSERT_TRUE(platform::parse_settings(lines, &s, &line, &why)) << why;
    std::string note;
    platform::change_settings(s, &note);
}

const char OwnAloneKeys[] =
    "alone.left = j\nalone.right = l\nalone.down = k\nalone.clockwise = i\nalone.anticlockwise = u\n"
    "alone.drop = m\nalone.end_game = escape";
const char OwnFriendKeys[] =
    "player1.left = 4\nplayer1.right = 6\nplayer1.down = 5\nplayer1.clockwise = 8\nplayer1.anticlockwise = 7\n"
    "player1.drop = 0\nplayer2.drop = enter\nfriend.end_game = escape";

// Their keys, the first ones that are nobody's now, and Escape, which ends
// the game (q does not).
void OwnKeysAlone(HeadlessTwin& twin, unsigned seed) {
    Use(OwnAloneKeys);
    Mixed(twin, seed, {"j", "l", "k", "k", "i", "u", "j", "l", "m", Left, "x", " "}, 120);
    twin.keys("\x1b", 100);
}
void OwnKeysFriends(HeadlessTwin& twin, unsigned seed) {
    Use(OwnFriendKeys);
    Mixed(twin, seed, {"4", "6", "5", "8", "7", "0", Left, Right, Down, Up, "\\", "\r", "a", "x", " "}, 150);
    twin.keys("\x1b", 100);
}
// A viewer whose keys are others again.
void OtherKeys(HeadlessTwin&) { Use("alone.drop = x\nalone.clockwise = space\nplayer1.drop = a\nplayer1.left = x"); }

// A game on keys of the player's own plays again on them, whatever keys the
// viewer has; one on the first keys, on the first keys.
TEST_F(Replays, AGameOnThePlayersOwnKeysPlaysAgainOnThemWhateverKeysTheViewerHas) {
    const struct {
        Game game;
        const char* line;  // its replay's game line
    } cases[] = {
        {{"alone", {GameAlone, 0, 777, 0, 0}, 10, 0, 0, 0, OwnKeysAlone, 11},
         "\ngame alone 106 108 107 105 117 109 27\n"},
        {{"computer", {GameComputer, 20, 777, 0, 0}, 10, 0, 0, 50, OwnKeysAlone, 12},
         "\ngame computer 20 777 0 0 106 108 107 105 117 109 27\n"},
        {{"two players", {GameFriend, 0, 777, 0, 0}, 14, 0, 0, 0, OwnKeysFriends, 13},
         "\ngame friend 52 54 53 56 55 48 331 333 336 92 328 13 27\n"},
        {{"alone, the first keys", {GameAlone, 0, 777, 0, 0}, 10, 0, 0, 0, AloneScript, 14}, "\ngame alone\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game.name);
        Kept kept;
        const Pictures played = Record(c.game, &kept);
        EXPECT_NE(kept.text.find(c.line), std::string::npos) << kept.text;
        const std::string log = support::ReadFile("Results.txt");
        for (void (*viewer)(HeadlessTwin&) : {static_cast<void (*)(HeadlessTwin&)>(nullptr), OtherKeys}) {
            const Pictures replayed = Replay(kept, viewer);
            EXPECT_GT(played.size(), 10u);
            EXPECT_TRUE(played == replayed) << FirstDifference(played, replayed);
        }
        EXPECT_EQ(support::ReadFile("Results.txt"), log);
        std::remove("Results.txt");
    }
}

// A machine that is late, and a key read in the hundredth of a step after
// it: without the events for them the replay would part from the game.
TEST_F(Replays, LatePassesAndKeysAfterAStepInTheirHundredthAreKept) {
    const Game g = {"alone", {GameAlone, 0, 777, 0, 0}, 12, 0, 0, 0, TurnAfterEveryStep, 0};
    Kept kept;
    const Pictures played = Record(g, &kept);
    EXPECT_NE(kept.text.find("\nq 150\nk 150 120\nq 300\nk 300 120\n"), std::string::npos) << kept.text;
    EXPECT_NE(kept.text.find("\nt 3900 3902\n"), std::string::npos) << kept.text;
    EXPECT_TRUE(played == Replay(kept));

    for (const char kind : {'t', 'q'}) {
        SCOPED_TRACE(kind);
        Kept stripped = kept;
        std::vector<platform::StreamEvent>& events = stripped.stream.events;
        for (size_t i = 0; i < events.size();) {
            if (events[i].kind == kind) {
                events.erase(events.begin() + static_cast<long>(i));
            } else {
                i++;
            }
        }
        // The game may then run past its end, which ends the replay with
        // status 1; or it ends as recorded with other pictures.
        EXPECT_EXIT(
            {
                const Pictures other = Replay(stripped);
                std::exit(other == played ? 0 : 3);
            },
            [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 3); }, "");
    }
}

// Space holds the replay as the face's pause does, and it goes on where it
// was: the same pictures, each later by the length of the pause.
TEST_F(Replays, SpacePausesAndTheReplayGoesOnAtItsOwnSpeed) {
    const Game g = {"computer at 10", {GameComputer, 10, 777, 0, 0}, 10, 0, 0, 0, ComputerScript, 21};
    Kept kept;
    const Pictures played = Record(g, &kept);
    const Pictures paused = Replay(kept, [](HeadlessTwin& twin) {
        twin.keys(" ", 4000);
        twin.keys("x", 2500);  // ends the pause: the game never sees it
    });
    ASSERT_EQ(paused.size(), played.size());
    const long long start = kept.stream.start;
    for (size_t i = 0; i < played.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paused[i].hash, played[i].hash);
        const long long shift = played[i].hundredth - start < 400 ? 0 : 250;
        EXPECT_EQ(paused[i].hundredth, played[i].hundredth + shift);
    }
}

// A game that stood still for a minute (paused, or the machine asleep) is
// played back with two seconds of it; the game itself is the same.
TEST_F(Replays, AMinuteTheGameStoodStillIsNotWaitedOutAgain) {
    const Game g = {"alone",
                    {GameAlone, 0, 777, 0, 0},
                    10,
                    0,
                    0,
                    0,
                    [](HeadlessTwin& twin, unsigned) {
                        twin.keys("x", 700);
                        twin.call([&twin] { twin.advance_ms(60000); }, 100);
                        twin.keys(Left + "q", 3000);
                    },
                    0};
    Kept kept;
    const Pictures played = Record(g, &kept);
    ASSERT_NE(kept.text.find("\nk 70 120\nt 150 6080\n"), std::string::npos) << kept.text;
    const Pictures replayed = Replay(kept);
    ASSERT_EQ(replayed.size(), played.size());
    for (size_t i = 0; i < played.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replayed[i].hash, played[i].hash);
        const long long at = played[i].hundredth - kept.stream.start;
        // From the pass that read the x, at 70, none came until 6080.
        EXPECT_EQ(replayed[i].hundredth, played[i].hundredth - (at < 80 ? 0 : 6010 - 200));
    }
}

TEST_F(Replays, QLeavesAtOnceAndLogsNothing) {
    const Game g = {"two players", {GameFriend, 0, 777, 0, 0}, 10, 0, 0, 0, FriendScript, 31};
    Kept kept;
    Record(g, &kept);
    std::remove("Results.txt");
    EXPECT_EXIT(Replay(kept, [](HeadlessTwin& twin) { twin.keys("aq", 3000); }), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(access("Results.txt", F_OK), 0);
}

// A stream that no longer fits its game (its q taken out: the game goes on
// past its end) ends the program with status 1 and a line that says so.
TEST_F(Replays, AReplayThatGoesAnotherWayEndsWithStatus1) {
    const Game g = {"alone", {GameAlone, 0, 777, 0, 0}, 10, 0, 0, 0, TurnAfterEveryStep, 0};
    Kept kept;
    Record(g, &kept);
    ASSERT_EQ(kept.stream.events.back().byte, 'q');
    kept.stream.events.pop_back();
    EXPECT_EXIT(Replay(kept), ::testing::ExitedWithCode(1),
                "^brixel-ai: test.replay: the game went another way than its replay at [0-9]+\\.[0-9][0-9] s");
}

// A game alone that q ends at once, in a twin that keeps replays.
void PlayShortGame(const std::string& folder) {
    HeadlessTwin twin;
    twin.keep_replays_in(folder);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    twin.keys(Left + "q", 500);
    PlayAlone();
    closegraph();
}

void WriteFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(ReplayFolder, IsInTheDataHomeElseUnderHome) {
    const char* was_data = std::getenv("XDG_DATA_HOME");
    const char* was_home = std::getenv("HOME");
    const std::string saved_data = was_data != nullptr ? was_data : "";
    const std::string saved_home = was_home != nullptr ? was_home : "";
    const struct {
        const char* data;  // null: unset
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data", "/home/p", "/data/brixel-ai/replays"},
        {nullptr, "/home/p", "/home/p/.local/share/brixel-ai/replays"},
        {"", "/home/p", "/home/p/.local/share/brixel-ai/replays"},
        // The desktop's rule: a relative data home counts as none.
        {"data", "/home/p", "/home/p/.local/share/brixel-ai/replays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data != nullptr ? c.data : "(unset)");
        if (c.data != nullptr) {
            setenv("XDG_DATA_HOME", c.data, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        setenv("HOME", c.home, 1);
        EXPECT_EQ(platform::desktop_replay_folder(), c.folder);
    }
    // Without a usable HOME, the user's home from the system.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    const std::string fallback = platform::desktop_replay_folder();
    EXPECT_EQ(fallback.empty() ? '/' : fallback[0], '/');
    if (was_data != nullptr) {
        setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
    }
    if (was_home != nullptr) {
        setenv("HOME", saved_home.c_str(), 1);
    }
}

// The folder is made when missing; with a hundred replays in it, the
// oldest goes as a new one comes, and nothing else in it is touched.
TEST_F(Replays, TheLastHundredAreKeptTheOldestRemovedFirst) {
    PlayShortGame(folder);
    std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string first = files[0];
    EXPECT_TRUE(first.size() == 28 && first.compare(15, 13, "-alone.replay") == 0) << first;
    platform::KeyStream s;
    std::string why;
    EXPECT_TRUE(platform::read_stream_file(folder + "/" + first, &s, &why)) << why;
    EXPECT_EQ(s.game.mode, "alone");

    for (int i = 0; i < 99; i++) {
        char name[64];
        std::snprintf(name, sizeof(name), "/2001%04d-120000-computer.replay", i + 101);
        WriteFile(folder + name, "old");
    }
    const char* const others[] = {"/notes.txt", "/20010101-120000-alone.replay.txt", "/x.replay",
                                  "/20010101-120000-Alone.replay"};
    for (const char* other : others) {
        WriteFile(folder + other, "mine");
    }
    ASSERT_EQ(mkdir((folder + "/20000101-000000-alone.replay").c_str(), 0700), 0);

    PlayShortGame(folder);
    files = FilesIn(folder);
    EXPECT_EQ(files.size(), 100u + 4 + 1);
    int replays = 0;
    for (const std::string& name : files) {
        replays += name.size() > 7 && name.compare(name.size() - 7, 7, ".replay") == 0 && name[0] == '2' &&
                   name.find("Alone") == std::string::npos && name != "20000101-000000-alone.replay";
    }
    EXPECT_EQ(replays, 100);
    EXPECT_EQ(access((folder + "/20010101-120000-computer.replay").c_str(), F_OK), -1) << "the oldest stayed";
    EXPECT_EQ(access((folder + "/20010102-120000-computer.replay").c_str(), F_OK), 0);
    EXPECT_EQ(access((folder + "/" + first).c_str(), F_OK), 0);
    for (const char* other : others) {
        EXPECT_EQ(support::ReadFile(folder + other), "mine") << other;
    }
    rmdir((folder + "/20000101-000000-alone.replay").c_str());
}

// Games that end within one second, as two copies of the game may, each get
// a name of their own.
TEST_F(Replays, GamesEndingInTheSameSecondEachKeepTheirOwn) {
    for (int i = 0; i < 3; i++) {
        PlayShortGame(folder);
    }
    EXPECT_EQ(FilesIn(folder).size(), 3u);
}

// A replay that cannot be written costs the game nothing: its records are
// logged, and one line says why the replay was not kept.
TEST_F(Replays, AReplayThatCannotBeKeptSaysSoInOneLine) {
    WriteFile(folder, "in the way");
    ::testing::internal::CaptureStderr();
    PlayShortGame(folder);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "brixel-ai: replay not kept: " + folder + " is not a folder\n");
    EXPECT_EQ(support::ReadFile("Results.txt").substr(0, 8), "\nPlayer\n");
    EXPECT_EQ(support::ReadFile(folder), "in the way");
    std::remove(folder.c_str());

    // A folder under a file.
    const std::string under = scratch.path() + "/file/replays";
    WriteFile(scratch.path() + "/file", "");
    ::testing::internal::CaptureStderr();
    PlayShortGame(under);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "brixel-ai: replay not kept: cannot make " + scratch.path() + "/file/replays: Not a directory\n");
    std::remove((scratch.path() + "/file").c_str());
}

// --replay with a file that is no replay this version plays: one line on
// standard error, status 1, no window, nothing written.
TEST_F(Replays, ReplayMainRefusesWithOneLineAndTouchesNothing) {
    Kept kept;
    const Game g = {"alone", {GameAlone, 0, 777, 0, 0}, 10, 0, 0, 0, TurnAfterEveryStep, 0};
    Record(g, &kept);
    std::remove("Results.txt");
    RemoveFolder(folder);
    const std::string text = kept.text;
    const std::string body = text.substr(text.find('\n'));
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {"brixel-ai replay 9" + body,
         "made by another version of the game (replay format 9; this one plays formats 1 and 2)"},
        {text.substr(0, text.size() / 2), "truncated"},
        {std::string(platform::MaxStreamBytes + 1, ' '), "too large"},
        {"Player\nTotal Lines : 0\n", "not a replay"},
        {"brixel-ai replay 1\ngame chess\n" + body.substr(body.find("\nstart") + 1), "not a game this version plays"},
        {"brixel-ai replay 1\ngame computer 7 777 0 0\n" + body.substr(body.find("\nstart") + 1),
         "not a game this version plays"},
        {"brixel-ai replay 1\ngame alone 1\n" + body.substr(body.find("\nstart") + 1), "not a game this version plays"},
        // Keys no player could have had: one that is none, two commands on one.
        {"brixel-ai replay 1\ngame alone 331 333 336 120 328 32 0\n" + body.substr(body.find("\nstart") + 1),
         "not a game this version plays"},
        {"brixel-ai replay 1\ngame alone 331 333 336 120 328 120 113\n" + body.substr(body.find("\nstart") + 1),
         "not a game this version plays"},
    };
    const std::string path = scratch.path() + "/game.replay";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        WriteFile(path, c.text);
        HeadlessTwin twin;
        twin.keep_replays_in(folder);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReplayMain(path.c_str()), 1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.substr(0, path.size() + 13 + c.said.size()), "brixel-ai: " + path + ": " + c.said);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
        EXPECT_TRUE(twin.passes().empty() && twin.pictures().empty());
        EXPECT_FALSE(twin.graphics_open());
    }
    EXPECT_NE(access("Results.txt", F_OK), 0);
    EXPECT_NE(access(folder.c_str(), F_OK), 0);

    // The replay itself plays, shows its results and logs nothing.
    WriteFile(path, text);
    HeadlessTwin twin;
    twin.keep_replays_in(folder);
    EXPECT_EQ(ReplayMain(path.c_str()), 0);
    EXPECT_TRUE(twin.ran_dry());  // its results waited for a key
    EXPECT_NE(access("Results.txt", F_OK), 0);
    EXPECT_NE(access(folder.c_str(), F_OK), 0);
    std::remove(path.c_str());
}

}  // namespace

// A face with a store of its own is handed each replay once it is kept;
// its refusal is one line, as any other.
class StoringTwin : public HeadlessTwin {
public:
    bool persist_replay(const std::string& path, std::string* error) override {
        stored.push_back(path);
        *error = refusal;
        return refusal.empty();
    }
    std::vector<std::string> stored;
    std::string refusal;
};

TEST_F(Replays, AFaceThatStoresReplaysIsHandedEachOneKept) {
    for (const char* refusal : {"", "refused"}) {
        StoringTwin twin;
        twin.refusal = refusal;
        twin.keep_replays_in(folder);
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        twin.keys(Left + "q", 500);
        ::testing::internal::CaptureStderr();
        PlayAlone();
        const std::string said = ::testing::internal::GetCapturedStderr();
        closegraph();
        const std::vector<std::string> files = FilesIn(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(twin.stored, std::vector<std::string>{folder + "/" + files[0]});
        EXPECT_EQ(said, twin.refusal.empty() ? "" : "brixel-ai: replay kept, but: refused\n");
        RemoveFolder(folder);
    }
}

// Only a game played now counts as being recorded: not the menu around it,
// nor a replay.
TEST_F(Replays, AGameIsBeingRecordedOnlyWhilePlayed) {
    std::vector<bool> seen;
    Kept kept;
    {
        HeadlessTwin twin;
        twin.keep_replays_in(folder);
        Open(twin);
        seen.push_back(platform::recording_game());
        twin.call([&seen] { seen.push_back(platform::recording_game()); }, 300);
        twin.keys(Left + "q", 500);
        PlayAlone();
        seen.push_back(platform::recording_game());
        closegraph();
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    kept.text = support::ReadFile(folder + "/" + files[0]);
    std::string why;
    ASSERT_TRUE(platform::read_stream(kept.text, &kept.stream, &why)) << why;
    std::remove((folder + "/" + files[0]).c_str());
    Replay(kept, [](HeadlessTwin& twin) { twin.call([] { EXPECT_FALSE(platform::recording_game()); }, 300); });
}
