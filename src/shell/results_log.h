// Reading the results log back: which games it holds, by way of playing,
// the best figures of each and the scores of the last games. One pass over
// the bytes, in pieces of any size, keeping no more than a line and the last
// games, so a log of any length costs the same memory.
//
// A record is a name line and its four figure lines ("AI Level" ends the
// computer's); blank lines between records do not matter, nor CR LF line
// ends. The human's record of a game against the computer comes right before
// the computer's, whose "AI Level" tells the pace; Player 1's comes before
// Player 2's. A record that cannot be read (cut short, garbled, a pace no
// difficulty gives, half of a game whose other half is lost) is skipped and
// counted, and the next name line starts afresh, so a log cut in the middle
// of a record by a crash keeps every other game.
#pragma once

#include <cstddef>
#include <string>

enum PlayWay {
    WayAlone,
    WayPace1,  // against the computer, the difficulty screen's choices
    WayPace2,
    WayPace3,
    WayPace4,
    WayPace6,  // the unlisted choice: a step on every pass
    WayFriend,
    WayCount
};

// The way of playing for a computer's "AI Level" (its step interval), or
// WayCount for a value no difficulty gives.
PlayWay WayOfAILevel(long long aiLevel);

// The best of each figure over a way's games, each from whichever game had
// it; in a game against a friend, from either player.
struct WayBests {
    long long games;
    long long score;
    long long lines;
    long long level;
};

// One game as the chart shows it: the human scores (a second one only
// against a friend: Player 2's).
struct ChartGame {
    PlayWay way;
    long long score;
    long long score2;
};

class ResultsTally {
public:
    enum { ChartGames = 30 };

    ResultsTally();
    // The next bytes of the log.
    void Feed(const char* bytes, size_t count);
    // The end of the log: what is left unfinished counts as skipped.
    void Finish();

    const WayBests& Bests(PlayWay way) const { return bests[way]; }
    long long Games() const;
    long long Skipped() const { return skipped; }
    // The last games, up to ChartGames, oldest first.
    int ChartCount() const { return chartCount; }
    const ChartGame& Chart(int i) const;

private:
    // One player's record, as read so far.
    struct Record {
        int who;  // one of the names the game writes
        long long figures[4];
        long long aiLevel;
        bool hasAILevel;
    };

    void TakeLine(const char* line, size_t length);
    bool TakeFigureLine(const char* line, size_t length);
    void EndRecord();
    void TakeRecord();
    void Drop(long long records);
    void DropHeld();
    void AddGame(PlayWay way, const Record& human, const Record* second);

    WayBests bests[WayCount];
    long long skipped;
    ChartGame chart[ChartGames];
    int chartStart;
    int chartCount;

    // The line being put together across pieces; a line longer than any the
    // game writes is junk, and only its length is kept.
    std::string partial;
    bool overlong;
    // The record being read: how many of its lines have come (0: none).
    Record current;
    int currentLines;
    // Player 1's record, waiting for its opponent's.
    Record held;
    bool holding;
    // Lines that belong to no record (or to one already skipped) follow.
    bool inJunk;
};

// Reads the log at path into tally. A missing log holds no games and is no
// problem. A log that is not a regular file (a pipe would wait, a device
// would stream forever) or cannot be read leaves the games read so far and
// *problem saying why; false then.
bool ReadResultsLog(const char* path, ResultsTally* tally, std::string* problem);
