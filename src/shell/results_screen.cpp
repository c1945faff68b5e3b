/*
 * Draws a ResultsTally as a table and a bar chart, and words the note on what a new game beat.
 * ShowBestResults reads the log, has DrawBestResults draw it and waits for a key. BeatenBests puts
 * the new records through the same parser as the log and compares the two sets of bests, so
 * BeatenBestsInLog must run before those records are appended, or the game would be measured
 * against itself. The drawing helpers share the library's current colour and text style, and place
 * text by counting 8 pixels to a character.
 */
#include "shell/results_screen.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "player/cplayer.h"
#include "shell/padmaps.h"
#include "shell/screens.h"

namespace {

// Indexed by PlayWay, so the order must follow the enum. The longest names have 28 characters, the
// full width of the table's first column; a longer one would push its row's figures out of line.
const char* const WayNames[WayCount] = {
    "Alone",
    "Against the computer, pace 1",
    "Against the computer, pace 2",
    "Against the computer, pace 3",
    "Against the computer, pace 4",
    "Against the computer, pace 6",
    "Against a friend",
};

// How the note names a way.
const char* const WayPhrases[WayCount] = {
    "alone",
    "against the computer at pace 1",
    "against the computer at pace 2",
    "against the computer at pace 3",
    "against the computer at pace 4",
    "against the computer at pace 6",
    "against a friend",
};

// Bars take the colours of pieces: alone, against the computer, a friend.
const int AloneColour = 3;
const int ComputerColour = 2;
const int FriendColour = 5;
// Bars are drawn as stacks of cells of the field's height, as pieces are.
const int CellHeight = 20;

// All the paces share one colour; only playing alone and playing a friend are told apart from
// them.
int ColourOf(PlayWay way) {
    if (way == WayAlone) {
        return AloneColour;
    }
    return way == WayFriend ? FriendColour : ComputerColour;
}

void Text(int x, int y, int colour, const char* text) {
    setcolor(colour);
    outtextxy(x, y, text);
}

// Right-aligned so that the last character ends at x.
void TextEndingAt(int x, int y, int colour, const char* text) {
    // "100" with x = 70 starts at 46 and fills the columns up to 69.
    Text(x - 8 * static_cast<int>(std::strlen(text)), y, colour, text);
}

void Centred(int y, int colour, const char* text) {
    // Half of 8 pixels for each character: a text of 29 characters starts at 320 - 116 = 204.
    Text(320 - 4 * static_cast<int>(std::strlen(text)), y, colour, text);
}

void Box(int x0, int y0, int x1, int y1, int outline, int fill) {
    // The first corner comes again as the fifth point to close the outline. Both corners given
    // belong to the box.
    const int points[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    setfillstyle(SOLID_FILL, fill);
    setcolor(outline);
    fillpoly(5, points);
}

void Dotted(int x0, int x1, int y, int colour) {
    setcolor(colour);
    for (int x = x0; x <= x1; x += 4) {
        line(x, y, x, y);
    }
}

std::string Number(long long n) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", n);
    return text;
}

// One bar from the baseline up, in cells of the field's height with the
// outline every cell has.
void Bar(int x0, int x1, long long score, long long top, int colour) {
    const int bottom = ChartBaseline;
    // Worked out in double because a score of 18 digits times ChartHeight would overflow a long
    // long. A score of 4300 under a top of 5000 gives 172 rows.
    int height = score > 0 ? static_cast<int>(static_cast<double>(score) * ChartHeight / static_cast<double>(top)) : 0;
    // A score of 30 under 5000 comes to 1 row; raised to 2 it is still a box and not the flat line
    // of a game without points.
    if (score > 0 && height < 2) {
        height = 2;
    }
    if (height < 2) {
        // A game that scored nothing still shows it was played.
        setcolor(colour);
        line(x0, bottom, x1, bottom);
        return;
    }
    // Both end rows are drawn, hence the + 1: 172 rows run from 240 to 411.
    Box(x0, bottom - height + 1, x1, bottom, 8, colour);
    setcolor(8);
    // Counted from the baseline, so that the cells of neighbouring bars line up and only the top
    // one may be cut short. For 172 rows the lines lie at 391, 371 and so on up to 251.
    for (int y = bottom - CellHeight; y > bottom - height + 1; y -= CellHeight) {
        line(x0, y, x1, y);
    }
}

// The way of playing as its table row names it.
const char* WayName(PlayWay way) { return way >= 0 && way < WayCount ? WayNames[way] : ""; }

// All but the unlisted pace that was never played.
bool WayListed(const ResultsTally& tally, PlayWay way) { return way != WayPace6 || tally.Bests(way).games > 0; }

std::string BestsRow(const ResultsTally& tally, PlayWay way) {
    const WayBests& b = tally.Bests(way);
    char row[160];
    // Dashes rather than zeros, which would look like results. The column widths must stay those
    // of DrawTable's header.
    if (b.games == 0) {
        std::snprintf(row, sizeof(row), "%-28s %6s %10s %6s %6s", WayName(way), "-", "-", "-", "-");
    } else {
        std::snprintf(row, sizeof(row), "%-28s %6lld %10lld %6lld %6lld", WayName(way), b.games, b.score, b.lines,
                      b.level);
    }
    return row;
}

// The value at the top of the chart: a round number at least the highest
// score (100 at least).
long long ChartTop(const ResultsTally& tally) {
    long long highest = 0;
    for (int i = 0; i < tally.ChartCount(); i++) {
        const ChartGame& game = tally.Chart(i);
        highest = game.score > highest ? game.score : highest;
        highest = game.score2 > highest ? game.score2 : highest;
    }
    // A round number that leaves the highest bar near the top; halved for
    // the middle line, it stays round.
    for (long long step = 10;; step *= 10) {
        // The multipliers rise, so the first that reaches the highest score is the smallest: 4300
        // gives 50 * 100 = 5000, with 2500 at the middle line. Neighbours differ by a third at
        // most, so a highest score above 100 fills over three quarters of the height.
        for (long long k : {10, 12, 16, 20, 24, 30, 40, 50, 60, 80}) {
            // The limit on step ends the search for any score, before k * step could overflow.
            if (k * step >= highest || step >= 100000000000000000LL) {
                return k * step;
            }
        }
    }
}

void DrawTable(const ResultsTally& tally) {
    char header[100];
    std::snprintf(header, sizeof(header), "%-28s %6s %10s %6s %6s", "Way of playing", "Games", "Score", "Lines",
                  "Level");
    Text(BestsTableX, BestsHeaderY, 7, header);
    setcolor(8);
    // The columns and the spaces between them add up to 60 characters: 28 + 6 + 10 + 6 + 6 and
    // four spaces.
    line(BestsTableX, BestsHeaderY + 11, BestsTableX + 8 * 60 - 1, BestsHeaderY + 11);
    int y = BestsFirstRowY;
    for (int w = 0; w < WayCount; w++) {
        const PlayWay way = static_cast<PlayWay>(w);
        // Skipped before y moves on, so the hidden row leaves no gap above the next one.
        if (!WayListed(tally, way)) {
            continue;
        }
        Text(BestsTableX, y, tally.Bests(way).games > 0 ? 15 : 8, BestsRow(tally, way).c_str());
        y += BestsRowGap;
    }
}

void DrawLegend(int y) {
    struct Item {
        int colour;
        const char* text;
    };
    const Item items[3] = {
        {AloneColour, "Alone"}, {ComputerColour, "The computer"}, {FriendColour, "A friend: Player 1, Player 2"}};
    int width = 0;
    for (const Item& item : items) {
        // An item is its box and gap (12), its text and 24 to the next item. The loop that draws
        // must step by the same sum, or the legend is off centre.
        width += 12 + 8 * static_cast<int>(std::strlen(item.text)) + 24;
    }
    // The last item has no gap after it. The widths 76, 132 and 260 make 468, less 24 is 444, so
    // the legend starts at 320 - 222 = 98.
    int x = 320 - (width - 24) / 2;
    for (const Item& item : items) {
        Box(x, y, x + 7, y + 7, 8, item.colour);
        Text(x + 12, y, 7, item.text);
        x += 12 + 8 * static_cast<int>(std::strlen(item.text)) + 24;
    }
}

void DrawChart(const ResultsTally& tally) {
    const int count = tally.ChartCount();
    char caption[100];
    if (count == 1) {
        std::snprintf(caption, sizeof(caption), "Score of the last game");
    } else {
        std::snprintf(caption, sizeof(caption), "Scores of the last %d games, the latest at the right", count);
    }
    Text(ChartLeft, ChartBaseline - ChartHeight - 26, 15, count > 0 ? caption : "Scores of the last games");

    const int left = ChartLeft - 4;
    const int right = ChartLeft + ResultsTally::ChartGames * ChartSlot + 3;
    const int top = ChartBaseline - ChartHeight;
    // The frame of a field.
    setcolor(10);
    // The frame stands 8 rows above the top value and one row below the baseline, so that no bar
    // draws over it.
    const int frame[10] = {left, top - 8,           right, top - 8, right, ChartBaseline + 1,
                           left, ChartBaseline + 1, left,  top - 8};
    drawpoly(5, frame);

    // One top value serves both the labels and the bars; they must not be worked out apart.
    const long long highest = ChartTop(tally);
    Dotted(left + 4, right - 4, top, 8);
    Dotted(left + 4, right - 4, top + ChartHeight / 2, 8);
    TextEndingAt(left - 6, top - 4, 7, Number(highest).c_str());
    TextEndingAt(left - 6, top + ChartHeight / 2 - 4, 7, Number(highest / 2).c_str());
    TextEndingAt(left - 6, ChartBaseline - 7, 7, "0");

    if (count == 0) {
        Centred(top + ChartHeight / 2 - 16, 7, "No games recorded yet");
    }
    for (int i = 0; i < count; i++) {
        const ChartGame& game = tally.Chart(i);
        // Slots fill from the right: the latest game is always in slot 29, at x = 546, and with
        // three games the oldest is in slot 27, at 514. A bar is 12 pixels wide, leaving 4 to the
        // next slot.
        const int x = ChartLeft + (ResultsTally::ChartGames - count + i) * ChartSlot + 2;
        const int colour = ColourOf(game.way);
        // Two bars of 6 pixels share the slot, so a game takes the same room whichever way it was
        // played.
        if (game.way == WayFriend) {
            Bar(x, x + 5, game.score, highest, colour);
            Bar(x + 6, x + 11, game.score2, highest, colour);
        } else {
            Bar(x, x + 11, game.score, highest, colour);
        }
    }
    DrawLegend(ChartBaseline + 10);
}

// "score 4300 (was 3900)" for a figure that went up.
void NoteFigure(const char* name, long long now, long long was, std::string* parts, int* count) {
    // Equalling a best is not beating it.
    if (now <= was) {
        return;
    }
    char text[100];
    std::snprintf(text, sizeof(text), "%s%s %lld (was %lld)", *count > 0 ? ", " : "", name, now, was);
    *parts += text;
    (*count)++;
}

}  // namespace

void DrawBestResults(const ResultsTally& tally, const std::string& problem) {
    clearviewport();
    setcolor(14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    // At size 3 a character is 24 pixels wide, so half of the title's 12 characters is 12 * 12.
    outtextxy(320 - 12 * 12, 16, "Best results");
    // Back to the small size before the table, as the helpers below count on 8 pixels a character.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);

    DrawTable(tally);
    DrawChart(tally);

    char line[200];
    line[0] = 0;
    // A read problem takes the line ahead of the skipped count, which then covers only part of the
    // log.
    if (!problem.empty()) {
        std::snprintf(line, sizeof(line), "Cannot read %s: %s", ResultsFile, problem.c_str());
    } else if (tally.Skipped() == 1) {
        std::snprintf(line, sizeof(line), "1 record of %s could not be read and was skipped", ResultsFile);
    } else if (tally.Skipped() > 1) {
        std::snprintf(line, sizeof(line), "%lld records of %s could not be read and were skipped", tally.Skipped(),
                      ResultsFile);
    }
    Centred(BestsLineY, 12, line);
    Centred(466, 7, "Any key goes back to the menu");
    setcolor(15);
}

void ShowBestResults() {
    ResultsTally tally;
    std::string problem;
    // The result is not needed: problem stays empty on success, and after a failure the games read
    // so far are still drawn.
    ReadResultsLog(ResultsFile, &tally, &problem);
    DrawBestResults(tally, problem);
    UsePadsForAnyKey();
    SetScreenAnyKey(platform::ScreenPage);
    // The whole key leaves: an arrow's second byte would move the menu.
    if (getch() == 0 && kbhit()) {
        // An extended key arrives as a zero and then its code. The kbhit test keeps a zero with
        // nothing behind it from waiting for another key.
        getch();
    }
    clearviewport();
}

std::string BeatenBests(const ResultsTally& before, const std::string& records) {
    ResultsTally game;
    game.Feed(records.data(), records.size());
    game.Finish();
    // Records that do not make exactly one whole game give no note.
    if (game.Games() != 1) {
        return "";
    }
    int w = 0;
    // Ends before WayCount only because the test above found a game in one of the ways.
    while (game.Bests(static_cast<PlayWay>(w)).games == 0) {
        w++;
    }
    const PlayWay way = static_cast<PlayWay>(w);
    const WayBests& was = before.Bests(way);
    // Against a friend these are the better of the two players' figures, so either player can beat
    // a best.
    const WayBests& now = game.Bests(way);
    if (was.games == 0) {
        return "";
    }
    std::string parts;
    int count = 0;
    NoteFigure("score", now.score, was.score, &parts, &count);
    NoteFigure("lines", now.lines, was.lines, &parts, &count);
    NoteFigure("level", now.level, was.level, &parts, &count);
    if (count == 0) {
        return "";
    }
    return std::string(count > 1 ? "New bests " : "New best ") + WayPhrases[way] + ": " + parts;
}

std::string BeatenBestsInLog(const std::string& records) {
    ResultsTally before;
    std::string problem;
    // Bests from a log read only in part could be too low and would announce records that are
    // none. A missing log reads as one without games, which gives no note either.
    if (!ReadResultsLog(ResultsFile, &before, &problem)) {
        return "";
    }
    return BeatenBests(before, records);
}
