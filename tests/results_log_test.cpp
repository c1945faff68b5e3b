// Reading the results log back: good, bad and odd records, logs fed in
// pieces of every size, the last games for the chart, the records the game
// itself writes, and logs that are not files.
#include "shell/results_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "made_games.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"
#include "support.h"

namespace {

// Indexed by PlayWay through WayKeys[w] in Summary, so the order must follow that of the ways, and
// there must be WayCount names. No key is named pace5: the slot after pace4 is pace6.
const char* const WayKeys[WayCount] = {"alone", "pace1", "pace2", "pace3", "pace4", "pace6", "friend"};

// The ways that have games, as "way games:score/lines/level", then the
// skipped records.
std::string Summary(const ResultsTally& t) {
    // Ways without games are left out, so an expected summary names only the ways its log should
    // yield. A game counted under a wrong way shows up as an extra entry and fails the comparison.
    std::string s;
    for (int w = 0; w < WayCount; w++) {
        const WayBests& b = t.Bests(static_cast<PlayWay>(w));
        if (b.games == 0)
            continue;
        // Large enough for the longest entry: a key of 6 characters, four numbers of at most 20
        // characters each and five separators make 91, plus the closing zero.
        char part[120];
        std::snprintf(part, sizeof(part), "%s %lld:%lld/%lld/%lld ", WayKeys[w], b.games, b.score, b.lines, b.level);
        s += part;
    }
    return s + "skipped " + std::to_string(t.Skipped());
}

// Finish has to come before Summary: whether a last record is whole or cut short can only be
// settled once no more bytes will follow.
std::string SummaryOf(const std::string& log) {
    ResultsTally t;
    t.Feed(log.data(), log.size());
    t.Finish();
    return Summary(t);
}

// The cases below edit this text by exact match. "500" occurs only in the score and ": 5\n" only
// in the lines, so changing these figures means changing the Replace calls too.
const std::string Alone = "\nPlayer\nTotal Lines : 5\nFinal Score : 500\nFinal Level : 1\nPieces Placed : 30\n";
// The worked example: a game against the computer at the second pace.
const std::string Human =
    "\nPlayer 1 - Winner!\nTotal Lines : 23\nFinal Score : 2900\nFinal Level : 2\nPieces Placed : 74\n";
// Kept apart from its AI Level line so that cases can leave that line out or cut this record
// alone.
const std::string Computer =
    "\nAI - Loser!\nTotal Lines : 18\nFinal Score : 2100\nFinal Level : 1\nPieces Placed : 63\n";
// Built from Human and Computer when the program starts. Strings in one source file are
// initialised in the order they stand, so both must stay above this line.
const std::string Pace2 = Human + Computer + "AI Level : 20 ms\n";
const std::string Friend =
    "\nPlayer 1 - Loser!\nTotal Lines : 12\nFinal Score : 1200\nFinal Level : 2\nPieces Placed : 50\n"
    "\nPlayer 2 - Winner!\nTotal Lines : 9\nFinal Score : 1500\nFinal Level : 1\nPieces Placed : 48\n";

// Expects plain LF text: a log that already had CR LF would get a second CR on every line.
std::string WithCrLf(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\n')
            r += '\r';
        r += c;
    }
    return r;
}

// Changes the first match only. A text that is not found leaves the string as it was, without any
// warning, and the case would then test the unedited log.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// Many cases put a good game after the damage, to show that reading picks up again at the next
// record. Bests are taken figure by figure: in Friend the score 1500 is Player 2's, while 12 lines
// and level 2 are Player 1's, giving 1500/12/2.
TEST(ReadingResults, ReadsGoodBadAndOddRecords) {
    const std::string alone = "alone 1:500/5/1 ";
    const std::string pace2 = "pace2 1:2900/23/2 ";
    const struct {
        const char* what;
        std::string log;
        // The skipped count is in records, not lines: a human's and a computer's record that lose
        // their AI Level count 2, a lone half of a game counts 1, and a run of unreadable lines
        // counts 1.
        std::string summary;
    } cases[] = {
        {"an empty log", "", "skipped 0"},
        {"a game alone", Alone, alone + "skipped 0"},
        {"a game against the computer: the human's figures, at the pace of its AI Level", Pace2, pace2 + "skipped 0"},
        {"each pace",
         Replace(Pace2, "20 ms", "30 ms") + Replace(Pace2, "20 ms", "10 ms") + Replace(Pace2, "20 ms", "5 ms") +
             Replace(Pace2, "20 ms", "0 ms"),
         "pace1 1:2900/23/2 pace3 1:2900/23/2 pace4 1:2900/23/2 pace6 1:2900/23/2 skipped 0"},
        {"a friend: each best from whichever player had it", Friend, "friend 1:1500/12/2 skipped 0"},
        {"CR LF line ends", WithCrLf(Alone + Pace2 + Friend), alone + pace2 + "friend 1:1500/12/2 skipped 0"},
        {"bests over several games", Alone + Replace(Replace(Alone, "500", "400"), ": 5\n", ": 9\n") + Alone,
         "alone 3:500/9/1 skipped 0"},
        {"no blank lines, or many, between records", Alone.substr(1) + "\n\n\n" + Pace2, alone + pace2 + "skipped 0"},
        {"no line end at the very end", Alone + Pace2.substr(0, Pace2.size() - 1), alone + pace2 + "skipped 0"},
        {"spaces an editor left at line ends", Replace(Alone, "500\n", "500  \t\n"), alone + "skipped 0"},
        {"a log cut in the middle of a record", Alone + Pace2.substr(0, 60), alone + "skipped 1"},
        {"a log cut after a name line", Alone + "\nPlayer\n", alone + "skipped 1"},
        {"a cut record, then later games", Alone.substr(0, 40) + Alone + Pace2, alone + pace2 + "skipped 1"},
        {"a game against the computer cut in the computer's record", Alone + Human + Computer.substr(0, 30),
         alone + "skipped 2"},
        {"a computer's record without its AI Level", Human + Computer + Alone, alone + "skipped 2"},
        {"a pace no difficulty gives", Replace(Pace2, "20 ms", "15 ms") + Alone, alone + "skipped 2"},
        {"an AI Level without its unit", Replace(Pace2, "20 ms", "20") + Alone, alone + "skipped 2"},
        {"a human's record whose opponent's is lost", Human + Alone, alone + "skipped 1"},
        {"Player 1's record at the end of the log", Alone + Human, alone + "skipped 1"},
        {"a computer's record with no human's before it", Computer + "AI Level : 20 ms\n" + Alone, alone + "skipped 1"},
        {"Player 2's record with no Player 1's before it", Friend.substr(Friend.find("\nPlayer 2")) + Alone,
         alone + "skipped 1"},
        {"an AI Level after a human's record", Alone + "AI Level : 20 ms\n" + Pace2, pace2 + "skipped 1"},
        {"lines of other text between records: one skipped", Alone + "\nhello\nworld\n\nmore\n" + Pace2,
         alone + pace2 + "skipped 1"},
        {"a name the game never writes", Replace(Alone, "Player\n", "Player 3 - Winner!\n") + Pace2,
         pace2 + "skipped 1"},
        {"Player 1 without a verdict", Replace(Alone, "Player\n", "Player 1\n") + Pace2, pace2 + "skipped 1"},
        {"a figure that is no number", Replace(Alone, "500", "lots") + Pace2, pace2 + "skipped 1"},
        {"a figure with more after it", Replace(Alone, ": 5\n", ": 5x\n") + Pace2, pace2 + "skipped 1"},
        {"figures out of order",
         Replace(Alone, "Total Lines : 5\nFinal Score : 500", "Final Score : 500\nTotal Lines : 5") + Pace2,
         pace2 + "skipped 1"},
        {"a number too long to hold", Replace(Alone, "500", std::string(40, '9')) + Pace2, pace2 + "skipped 1"},
        {"a blank line inside a record", Replace(Alone, "500\n", "500\n\n") + Pace2, pace2 + "skipped 1"},
        {"zero bytes a crash left", Alone + std::string(5000, '\0') + Pace2, alone + pace2 + "skipped 1"},
        {"a line far too long", Alone + std::string(100000, 'x') + "\n" + Pace2, alone + pace2 + "skipped 1"},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide those after it.
    for (const auto& c : cases)
        EXPECT_EQ(SummaryOf(c.log), c.summary) << c.what;
}

// A log read in pieces of any size, down to single bytes, reads as the
// whole, also where a piece ends between CR and LF.
TEST(ReadingResults, ReadsTheSameInPiecesOfAnySize) {
    // The first 50 characters of Alone end in "Final Le", and the 3000 y's carry on that same
    // line. Cut record and overlong line thus make one skip, and the Human without an opponent at
    // the end makes the second.
    const std::string log = WithCrLf(made::LogOf(made::MakeGames(200, 3))) + Alone.substr(0, 50) +
                            std::string(3000, 'y') + "\n" + Pace2 + Human;
    const std::string whole = SummaryOf(log);
    // Makes sure the log really holds both kinds of damage; otherwise the pieces would be compared
    // on an easier log than intended.
    EXPECT_NE(whole.find("skipped 2"), std::string::npos) << whole;
    // A fixed seed gives the same pieces on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (size_t most : {1, 2, 7, 64, 4096}) {
        ResultsTally t;
        for (size_t at = 0; at < log.size();) {
            // The 1 + keeps n above zero, so the loop always moves on, and min keeps the last
            // piece inside the log. With most at 1 the remainder is 0 and each piece is a single
            // byte.
            const size_t n = std::min(log.size() - at, 1 + random() % most);
            t.Feed(log.data() + at, n);
            at += n;
        }
        t.Finish();
        EXPECT_EQ(Summary(t), whole) << "pieces of up to " << most;
    }
}

TEST(ReadingResults, KeepsTheLastGamesForTheChartOldestFirst) {
    const std::vector<made::Game> games = made::MakeGames(45, 11);
    ResultsTally t;
    const std::string log = made::LogOf(games);
    t.Feed(log.data(), log.size());
    t.Finish();
    // The 45 games must be more than ChartGames, or nothing would have been dropped. ASSERT, as
    // the index into games below relies on this count.
    ASSERT_EQ(t.ChartCount(), ResultsTally::ChartGames);
    for (int i = 0; i < t.ChartCount(); i++) {
        // Entry 0 is game 45 - ChartGames and the last entry is game 44, counted from 0.
        const made::Game& g = games[games.size() - ResultsTally::ChartGames + i];
        EXPECT_EQ(t.Chart(i).way, g.way) << i;
        EXPECT_EQ(t.Chart(i).score, g.first.score) << i;
        // Only a game between friends has a second score in the chart; against the computer it
        // stays 0.
        EXPECT_EQ(t.Chart(i).score2, g.way == WayFriend ? g.second.score : 0) << i;
    }
    // With fewer games than the chart holds, the count is that of the games read, with no empty
    // entries. The two Feed calls continue one log.
    ResultsTally few;
    few.Feed(Friend.data(), Friend.size());
    few.Feed(Alone.data(), Alone.size());
    few.Finish();
    ASSERT_EQ(few.ChartCount(), 2);
    EXPECT_EQ(few.Chart(0).way, WayFriend);
    EXPECT_EQ(few.Chart(0).score2, 1500);
    EXPECT_EQ(few.Chart(1).way, WayAlone);
}

// The records as the game's own players write them read back as the games
// they were.
TEST(ReadingResults, ReadsTheRecordsTheGameWrites) {
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    CPlayer human(0, 50), other(310, 50);
    human.PlayField.NumLines = 7;
    // A whole number below 2^24, which a float holds exactly, so the record can be expected to
    // show 1234567 to the digit.
    human.PlayField.Score = 1234567.0f;
    human.PLevel = 3;
    other.PlayField.Score = 100;
    std::string log = human.ResultsRecord("Player", -1);
    // The five delays stand for paces 1, 2, 3, 4 and 6 in turn. The delay goes with the computer's
    // record, since the reader takes the pace from the line after it.
    for (int pace : {30, 20, 10, 5, 0})
        log += human.ResultsRecord("Player 1", 1) + other.ResultsRecord("AI", 0, pace);
    // The human is Player 2 here and both players in the next game, so the bests must be found on
    // either side. That makes the two games expected under friend.
    log += other.ResultsRecord("Player 1", 0) + human.ResultsRecord("Player 2", 1);
    log += human.ResultsRecord("Player 1", 2) + human.ResultsRecord("Player 2", 2);
    EXPECT_EQ(SummaryOf(log),
              "alone 1:1234567/7/3 pace1 1:1234567/7/3 pace2 1:1234567/7/3 pace3 1:1234567/7/3 "
              "pace4 1:1234567/7/3 pace6 1:1234567/7/3 friend 2:1234567/7/3 skipped 0");
    closegraph();
}

// GoogleTest builds a new fixture for each test, and so a new scratch folder. The tests use
// relative names and need a folder without leftovers: one expects no Results.txt, and mkfifo and
// mkdir fail on a name already taken.
class LogFiles : public ::testing::Test {
protected:
    support::ScratchFolder scratch;
};

TEST_F(LogFiles, MissingIsNoGamesAndNoProblem) {
    ResultsTally t;
    std::string problem;
    EXPECT_TRUE(ReadResultsLog("Results.txt", &t, &problem));
    EXPECT_EQ(t.Games(), 0);
    EXPECT_EQ(problem, "");
}

TEST_F(LogFiles, ReadsAFileWholeAndLeavesItAsItWas) {
    const std::string log = made::LogOf(made::MakeGames(3000, 2));
    {
        std::FILE* f = std::fopen("Results.txt", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(log.data(), 1, log.size(), f);
        // Closing writes out what is still buffered; reading before that could find a shorter
        // file.
        std::fclose(f);
    }
    ResultsTally t;
    std::string problem;
    EXPECT_TRUE(ReadResultsLog("Results.txt", &t, &problem));
    EXPECT_EQ(Summary(t), SummaryOf(log));
    EXPECT_EQ(t.Games(), 3000);
    // Compares every byte, so a reader that trimmed, converted or added to the log would fail
    // here.
    EXPECT_EQ(support::ReadFile("Results.txt"), log);
}

// A pipe would hold the open until someone writes, a folder reads as
// nothing: neither is a log, and neither makes the reader wait.
TEST_F(LogFiles, RefusesWhatIsNotARegularFile) {
    // ASSERT, because a missing name reads as success with no games: without the pipe the check
    // below would fail for the wrong reason.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    for (const char* name : {"pipe", "folder"}) {
        ResultsTally t;
        std::string problem;
        EXPECT_FALSE(ReadResultsLog(name, &t, &problem)) << name;
        EXPECT_EQ(problem, "not a regular file") << name;
    }
}

}  // namespace
