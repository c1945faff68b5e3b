// The difficulty screen and the game against the computer, played through
// the headless twin in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/difficulty.h"
#include "shell/games.h"
#include "support.h"

namespace {

using support::Count;
using support::ReadFile;

std::vector<int> Area(const platform::HeadlessTwin& twin, int x, int y, int w, int h) {
    std::vector<int> pixels;
    for (int yy = y; yy < y + h; yy++)
        for (int xx = x; xx < x + w; xx++)
            pixels.push_back(twin.pixel(xx, yy));
    return pixels;
}

// A fresh empty current folder, the twin opened, no target held.
class ComputerGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        DesiredX = 777;
        DesiredRot = 0;
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    }
    void TearDown() override {
        closegraph();
        DesiredX = 777;
    }
    bool ScreenBlack() const { return support::ScreenBlack(twin); }

    support::ScratchFolder scratch;
    platform::HeadlessTwin twin;
};

TEST_F(ComputerGame, DifficultyKeysAndIgnoredBytes) {
    const std::string ignored = std::string("Q\x1b\r\0H\0P\0K07x ", 14);
    struct Case {
        std::string keys;
        int result;
    };
    const Case cases[] = {
        {"1", 30}, {"2", 20}, {"3", 10}, {"4", 5}, {"5", -1}, {"q", -1}, {"6", 0}, {ignored + "3", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        clearviewport();
        std::vector<int> listed, after_ignored;
        int row_400 = -1;
        twin.call([&] {
            listed = Area(twin, 0, 0, 640, 480);
            row_400 = Count(twin, 15, 0, 395, 640, 20);
        });
        twin.keys(c.keys.substr(0, c.keys.size() - 1), 10);
        twin.call([&] { after_ignored = Area(twin, 0, 0, 640, 480); }, 10);
        twin.keys(c.keys.substr(c.keys.size() - 1), 10);
        EXPECT_EQ(getdroptime(), c.result);
        EXPECT_TRUE(ScreenBlack());
        EXPECT_EQ(after_ignored, listed);
        EXPECT_EQ(row_400, 0);  // the 6 is not listed
    }

    // What the screen lists, line by line.
    const int ys[] = {100, 150, 200, 250, 300, 350};
    twin.call([&] {
        for (int y : ys)
            EXPECT_GT(Count(twin, 15, 100, y, 540, 8), 40) << y;
        EXPECT_EQ(Count(twin, 15, 0, 150, 130, 220), 0);  // the choices start at x = 130
    });
    twin.keys("4", 10);
    EXPECT_EQ(getdroptime(), 5);
    EXPECT_FALSE(twin.ran_dry());
}

TEST_F(ComputerGame, BackToTheMenuDrawsAndLogsNothing) {
    for (const char* key : {"5", "q"}) {
        twin.keys(key, 10);
        PlayComputer();
        EXPECT_TRUE(ScreenBlack()) << key;
        struct stat st;
        EXPECT_NE(stat("Results.txt", &st), 0) << key;
    }
    EXPECT_FALSE(twin.ran_dry());
}

// Field of a record's line "label : n".
int Figure(const std::string& record, const std::string& label) {
    const size_t at = record.find(label + " : ");
    return at == std::string::npos ? -1 : std::atoi(record.c_str() + at + label.size() + 3);
}

TEST_F(ComputerGame, WholeGameAtPaceFourEndsInTwoRecords) {
    int labels = 0, credit = 0, outlines = 0, player_results = 0, computer_results = 0;
    twin.keys("4", 10);
    twin.call(
        [&] {
            labels = Count(twin, 15, 20, 30, 64, 8) * Count(twin, 15, 330, 30, 64, 8);
            credit = Count(twin, 15, 375, 470, 260, 8);
            outlines = Count(twin, 10, 19, 49, 195, 1) * Count(twin, 10, 329, 49, 195, 1);
        },
        20);
    // The human drops every piece where it comes until the field is full,
    // slowly while the computer clears rows, then quickly; the drops after
    // the end are pressed during the "Game Over" pause and thrown away.
    for (int i = 0; i < 5; i++)
        twin.keys(" ", 600);
    for (int i = 0; i < 15; i++)
        twin.keys(" ", 20);
    twin.call(
        [&] {
            player_results = Count(twin, 15, 50, 150, 200, 8);
            computer_results = Count(twin, 15, 360, 150, 200, 8);
        },
        5000);
    twin.keys("\r", 10);
    PlayComputer();
    EXPECT_FALSE(twin.ran_dry());
    EXPECT_TRUE(ScreenBlack());
    EXPECT_GT(labels, 0);
    EXPECT_GT(credit, 0);
    EXPECT_GT(outlines, 0);
    EXPECT_GT(player_results, 0);
    EXPECT_GT(computer_results, 0);

    const std::string log = ReadFile("Results.txt");
    const size_t second = log.find("\n\nAI - ");
    ASSERT_EQ(log.compare(0, 11, "\nPlayer 1 -"), 0) << log;
    ASSERT_NE(second, std::string::npos) << log;
    const std::string human = log.substr(0, second + 1);
    const std::string computer = log.substr(second + 1);
    const int human_score = Figure(human, "Final Score");
    const int computer_score = Figure(computer, "Final Score");
    if (human_score == computer_score) {
        EXPECT_NE(human.find("Player 1 - Tie!\n"), std::string::npos) << log;
        EXPECT_NE(computer.find("AI - Tie!\n"), std::string::npos) << log;
    } else {
        const bool human_won = human_score > computer_score;
        EXPECT_NE(human.find(human_won ? "Player 1 - Winner!\n" : "Player 1 - Loser!\n"), std::string::npos) << log;
        EXPECT_NE(computer.find(human_won ? "AI - Loser!\n" : "AI - Winner!\n"), std::string::npos) << log;
    }
    EXPECT_GE(Figure(human, "Pieces Placed"), 6) << log;
    EXPECT_GE(Figure(computer, "Pieces Placed"), 5) << log;
    EXPECT_EQ(human.find("AI Level"), std::string::npos);
    const std::string tail = "AI Level : 5 ms\n";
    EXPECT_EQ(log.compare(log.size() - tail.size(), tail.size(), tail), 0) << log;
}

// However long the difficulty screen stood open, the computer makes its
// first step on the first pass and goes on at its pace. Left open between
// 327.68 and 655.35 seconds, the elapsed time of a reference taken before
// the screen would wrap negative and hold the computer back for minutes.
TEST_F(ComputerGame, ComputerStepsAtOnceHoweverLongTheChoiceTook) {
    twin.keep_passes(true);
    long long start = 0;
    for (const long long linger_ms : {10LL, 400000LL, 600000LL}) {
        SCOPED_TRACE(linger_ms);
        twin.keys("1", linger_ms);
        twin.keys("q", 700);
        twin.keys("\r", 3000);
        PlayComputer();
        // The computer's field changes as the screen is drawn, in the first
        // pass, and then every 30 hundredths.
        std::vector<long long> steps;
        for (long long t : support::ChangeTimes(twin, 330, 50, 192, 400)) {
            if (t > start && t < start + linger_ms + 700) {
                steps.push_back(t - start - linger_ms);
            }
        }
        EXPECT_EQ(steps, (std::vector<long long>{0, 0, 300, 600}));
        start = twin.now_ms();
        std::remove("Results.txt");
        DesiredX = 777;
    }
    EXPECT_FALSE(twin.ran_dry());
}

}  // namespace
