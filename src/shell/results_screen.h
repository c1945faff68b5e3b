// The best results screen, opened with F3 from the main menu, and the note
// over the results of a game that beat a best.
//
// The screen: the best score, lines and level of each way of playing with
// its number of games, a bar chart of the human scores of the last 30 games
// (oldest at the left; against a friend two bars, Player 1's first), and a
// line for the records of Results.txt that could not be read.
#pragma once

#include <string>

#include "shell/results_log.h"

// Where the screen draws its table and chart, for those who read it back.
enum {
    BestsTableX = 80,
    BestsHeaderY = 60,
    BestsFirstRowY = 78,
    BestsRowGap = 14,
    ChartLeft = 80,  // the first of the 30 slots
    ChartSlot = 16,
    ChartBaseline = 411,  // the row under the bars
    ChartHeight = 200,    // the bar of the chart's top value
    BestsLineY = 448,     // skipped records, or why the log could not be read
};

// Clears the screen and draws the results of tally; problem, if not empty,
// says why the log could not be read whole.
void DrawBestResults(const ResultsTally& tally, const std::string& problem);
// F3 from the menu: reads Results.txt, draws it, waits for any key and
// clears the screen.
void ShowBestResults();

// What one game's records (as they are about to be appended) beat among the
// bests of the log before them, as the note says it; "" when they beat
// nothing, and for the first game of its way, which has nothing to beat.
std::string BeatenBests(const ResultsTally& before, const std::string& records);
// BeatenBests against Results.txt as it is now; "" when it cannot be read.
std::string BeatenBestsInLog(const std::string& records);
