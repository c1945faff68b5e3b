// The best results screen opened with F3 from the menu, read back from the
// headless twin's picture, and the note after a game that beat a best.
#include "shell/results_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "made_games.h"
#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/brixelai.h"
#include "shell/gamescreen.h"
#include "support.h"

namespace {

using support::ScreenText;

const std::string F3("\0=", 2);
const std::string Down("\0P", 2);

const char* const RowNames[WayCount] = {
    "Alone",
    "Against the computer, pace 1",
    "Against the computer, pace 2",
    "Against the computer, pace 3",
    "Against the computer, pace 4",
    "Against the computer, pace 6",
    "Against a friend",
};

std::string Row(PlayWay way, const WayBests& b) {
    char row[200];
    if (b.games == 0)
        std::snprintf(row, sizeof(row), "%-28s      -          -      -      -", RowNames[way]);
    else
        std::snprintf(row, sizeof(row), "%-28s %6lld %10lld %6lld %6lld", RowNames[way], b.games, b.score, b.lines,
                      b.level);
    return row;
}

void WriteLog(const std::string& bytes) {
    std::FILE* f = std::fopen("Results.txt", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// The screen's rows of the table, read back.
std::vector<std::string> TableRows(const platform::HeadlessTwin& twin, int count) {
    std::vector<std::string> rows;
    for (int i = 0; i < count; i++)
        rows.push_back(ScreenText(twin, BestsTableX, BestsFirstRowY + i * BestsRowGap, 60));
    return rows;
}

// A centred line of the screen, read where text of that length lies.
std::string CentredLine(const platform::HeadlessTwin& twin, int y, size_t length) {
    return ScreenText(twin, 320 - 4 * static_cast<int>(length), y, static_cast<int>(length));
}

// The height and fill colour of the bar whose column is x: from the
// baseline up to the last lit pixel.
struct BarSeen {
    int height;
    int colour;
};
BarSeen BarAt(const platform::HeadlessTwin& twin, int x) {
    BarSeen bar = {0, -1};
    while (bar.height < ChartHeight + 8 && twin.pixel(x, ChartBaseline - bar.height) != 0)
        bar.height++;
    if (bar.height >= 12)
        bar.colour = twin.pixel(x, ChartBaseline - 10);
    return bar;
}

class BestResults : public ::testing::Test {
protected:
    // Opens F3 from the menu, runs look on the screen it shows, leaves it
    // with leave and ends the program from the menu.
    void OpenF3(std::function<void()> look, const std::string& leave = " ") {
        twin.keys(F3, 50);
        twin.call(look, 50);
        twin.keys(leave, 50);
        twin.keys("q", 50);
        EXPECT_EQ(BrixelMain(), 0);
        EXPECT_FALSE(twin.ran_dry());
    }
    support::ScratchFolder scratch;
    platform::HeadlessTwin twin;
};

TEST_F(BestResults, ShowTheBestsOfAThousandGamesOfEveryWayAndTheLastThirtyScores) {
    const std::vector<made::Game> games = made::MakeGames(1000, 1234);
    const std::vector<WayBests> bests = made::BestsOf(games);
    for (int w = 0; w < WayCount; w++)
        ASSERT_GT(bests[w].games, 0) << "the games lack way " << w;
    const std::string log = made::LogOf(games, "\r\n");
    WriteLog(log);

    std::vector<std::string> rows;
    std::string skippedLine, topLabel;
    std::vector<BarSeen> bars, seconds;
    OpenF3([&] {
        rows = TableRows(twin, WayCount);
        skippedLine = ScreenText(twin, 0, BestsLineY, 80);
        topLabel = ScreenText(twin, ChartLeft - 10 - 8 * 7, ChartBaseline - ChartHeight - 4, 7);
        for (int i = 0; i < ResultsTally::ChartGames; i++) {
            const int x0 = ChartLeft + ChartSlot * i + 2;
            const bool friends = games[games.size() - ResultsTally::ChartGames + i].way == WayFriend;
            bars.push_back(BarAt(twin, friends ? x0 + 3 : x0 + 5));
            seconds.push_back(BarAt(twin, x0 + 9));
        }
    });
    for (int w = 0; w < WayCount; w++)
        EXPECT_EQ(rows[w], Row(static_cast<PlayWay>(w), bests[w]));
    EXPECT_EQ(skippedLine, std::string(80, ' ')) << "no record was skipped";

    // The bars stand in proportion to the scores under the top value shown,
    // which is at least the highest and leaves no bar small.
    const long long top = std::atoll(topLabel.c_str() + topLabel.find_first_not_of(' '));
    long long highest = 0;
    for (int i = 0; i < ResultsTally::ChartGames; i++) {
        const made::Game& g = games[games.size() - ResultsTally::ChartGames + i];
        highest = std::max({highest, g.first.score, g.way == WayFriend ? g.second.score : 0});
    }
    EXPECT_GE(top, highest);
    EXPECT_LE(top * 4, highest * 5);
    const int colours[WayCount] = {3, 2, 2, 2, 2, 2, 5};
    for (int i = 0; i < ResultsTally::ChartGames; i++) {
        SCOPED_TRACE("bar " + std::to_string(i));
        const made::Game& g = games[games.size() - ResultsTally::ChartGames + i];
        const int want = static_cast<int>(g.first.score * ChartHeight / top);
        EXPECT_NEAR(bars[i].height, std::max(want, 1), 1);
        if (bars[i].colour >= 0) {
            EXPECT_EQ(bars[i].colour, colours[g.way]);
        }
        if (g.way == WayFriend) {
            EXPECT_NEAR(seconds[i].height, std::max(1, static_cast<int>(g.second.score * ChartHeight / top)), 1);
        }
    }
    EXPECT_EQ(support::ReadFile("Results.txt"), log) << "the log changed";
}

TEST_F(BestResults, CountTheRecordsThatCouldNotBeRead) {
    const std::vector<made::Game> games = made::MakeGames(4, 9);
    // A line of other text, a record cut short by a later one, and a log cut
    // in the middle of the last record.
    std::string log = "a note someone wrote\n" + made::GameRecords(games[0]) + "\nPlayer\nTotal Lines : 3\nFinal Sco";
    for (size_t i = 1; i < games.size(); i++)
        log += made::GameRecords(games[i]);
    log += made::GameRecords(games[0]).substr(0, 40);
    WriteLog(log);
    const std::string want = "3 records of Results.txt could not be read and were skipped";
    std::string seen;
    std::vector<std::string> rows;
    OpenF3([&] {
        seen = CentredLine(twin, BestsLineY, want.size());
        rows = TableRows(twin, WayCount);
    });
    EXPECT_EQ(seen, want);
    const std::vector<WayBests> bests = made::BestsOf(games);
    int row = 0;
    for (int w = 0; w < WayCount; w++) {
        if (w == WayPace6 && bests[w].games == 0)
            continue;  // the unlisted pace shows only once played
        EXPECT_EQ(rows[row++], Row(static_cast<PlayWay>(w), bests[w]));
    }
}

TEST_F(BestResults, WithoutALogShowNoGamesAndMakeNone) {
    std::vector<std::string> rows;
    std::string empty;
    OpenF3([&] {
        rows = TableRows(twin, WayCount);
        empty = CentredLine(twin, ChartBaseline - ChartHeight / 2 - 16, 21);
    });
    for (int w = 0; w < WayCount - 1; w++)
        EXPECT_EQ(rows[w], Row(static_cast<PlayWay>(w == WayPace6 ? WayFriend : w), WayBests{0, 0, 0, 0}));
    EXPECT_EQ(rows[WayCount - 1], std::string(60, ' '));
    EXPECT_EQ(empty, "No games recorded yet");
    struct stat st;
    EXPECT_NE(stat("Results.txt", &st), 0) << "F3 made a log";
}

TEST_F(BestResults, SayWhyALogCannotBeRead) {
    ASSERT_EQ(mkdir("Results.txt", 0700), 0);
    const std::string want = "Cannot read Results.txt: not a regular file";
    std::string seen;
    OpenF3([&] { seen = CentredLine(twin, BestsLineY, want.size()); });
    EXPECT_EQ(seen, want);
}

// '=' is F3's second byte; alone it does nothing. Any key leaves the
// screen whole: an arrow's second byte does not move the menu's highlight.
TEST_F(BestResults, OpenOnlyWithF3AndLeaveWithAnyWholeKey) {
    bool menuAfterEquals = false, resultsShown = false, menuAgain = false;
    const auto titleShown = [&] { return ScreenText(twin, 50, 150, 14) == "Play Computer!"; };
    twin.keys("=", 50);
    twin.call([&] { menuAfterEquals = titleShown(); }, 50);
    twin.keys(F3, 50);
    twin.call([&] { resultsShown = ScreenText(twin, BestsTableX, BestsHeaderY, 14) == "Way of playing"; }, 50);
    twin.keys(Down, 50);
    // The first entry is still the highlighted one (light green).
    twin.call(
        [&] {
            int green = support::Count(twin, 10, 50, 150, 8 * 14, 8);
            menuAgain = titleShown() && green > 0 && support::Count(twin, 10, 50, 200, 8 * 25, 8) == 0;
        },
        50);
    twin.keys("q", 50);
    EXPECT_EQ(BrixelMain(), 0);
    EXPECT_TRUE(menuAfterEquals);
    EXPECT_TRUE(resultsShown);
    EXPECT_TRUE(menuAgain);
}

TEST(BeatenBests, SayWhatAGameBeatAmongTheEarlierGamesOfItsWay) {
    const auto record = [](PlayWay way, long long score, long long lines, long long level, long long second = 0) {
        made::Game g;
        g.way = way;
        g.first = made::Figures{lines, score, level, 40};
        g.second = made::Figures{1, second, 1, 40};
        return made::GameRecords(g);
    };
    const std::string earlier =
        record(WayAlone, 500, 5, 2) + record(WayPace1, 2900, 23, 2) + record(WayFriend, 1200, 12, 2, 1500);
    ResultsTally before;
    before.Feed(earlier.data(), earlier.size());
    before.Finish();
    const struct {
        const char* what;
        std::string game;
        std::string note;
    } cases[] = {
        {"no better", record(WayAlone, 400, 5, 2), ""},
        {"as good is no better", record(WayAlone, 500, 5, 2), ""},
        {"a better score", record(WayAlone, 600, 3, 1), "New best alone: score 600 (was 500)"},
        {"better everything", record(WayAlone, 600, 9, 3),
         "New bests alone: score 600 (was 500), lines 9 (was 5), level 3 (was 2)"},
        {"the same pace", record(WayPace1, 3000, 1, 1),
         "New best against the computer at pace 1: score 3000 (was 2900)"},
        {"the first game of another pace beats nothing", record(WayPace2, 9000, 90, 9), ""},
        {"either friend", record(WayFriend, 100, 13, 1, 1600),
         "New bests against a friend: score 1600 (was 1500), lines 13 (was 12)"},
        {"records that are no whole game", record(WayPace1, 9000, 1, 1).substr(0, 80), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BeatenBests(before, c.game), c.note) << c.what;
    ResultsTally none;
    none.Finish();
    EXPECT_EQ(BeatenBests(none, record(WayAlone, 600, 9, 3)), "") << "a first game ever";
}

// The note comes with the results after "Game Over", measured against the
// log without the game, and goes with the key that leaves them; the log
// gains the game's records and nothing else.
TEST(BeatenBests, NoteShowsOverTheResultsUntilTheKey) {
    support::ScratchFolder scratch;
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    made::Game g;
    g.way = WayAlone;
    g.first = made::Figures{5, 500, 2, 30};
    const std::string earlier = made::GameRecords(g);
    WriteLog(earlier);
    g.first.score = 700;
    const std::string records = made::GameRecords(g);

    std::string during;
    ShowGameOverAndRecord(280, records);
    EXPECT_EQ(platform::device().results_note, "New best alone: score 700 (was 500)");
    // After "Game Over" and its two seconds.
    twin.call([&] { during = platform::device().results_note; }, 2500);
    twin.keys(" ", 100);
    WaitAfterResults();
    EXPECT_EQ(during, "New best alone: score 700 (was 500)");
    EXPECT_EQ(platform::device().results_note, "");
    EXPECT_EQ(support::ReadFile("Results.txt"), earlier + records);

    // The same game again beats nothing.
    ShowGameOverAndRecord(280, records);
    EXPECT_EQ(platform::device().results_note, "");
    closegraph();
}

}  // namespace
