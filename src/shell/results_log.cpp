/*
 * Turns the bytes of the log into bests for each way of playing and a ring of the latest games.
 * Feed cuts the bytes into lines, TakeLine fits each line to the record under way, and a complete
 * record passes through EndRecord to TakeRecord, which joins it to its other half and calls
 * AddGame. A record without a pace line is known to be over only when the next line comes, so
 * Finish must follow the last Feed or the last game may go uncounted.
 */
#include "shell/results_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The names the game writes: "Player" alone, with no verdict; the others
// each with one.
enum Who { NoName, NamePlayer, NamePlayer1, NamePlayer2, NameAI };

// No line the game writes comes near this; longer ones are junk.
const size_t LongestLine = 200;
// A line that matches nothing, for one too long to keep.
const char JunkLine[] = "#";

// In the order the lines must come: TakeFigureLine picks the label by how many lines it has, and
// the enum below names the same indexes in Record::figures.
const char* const FigureLabels[4] = {"Total Lines : ", "Final Score : ", "Final Level : ", "Pieces Placed : "};
enum { FigureLines, FigureScore, FigureLevel, FigurePieces };

// The line has no terminating zero, so its length is tested before the bytes are compared. *rest
// is set only on success.
bool StartsWith(const char* line, size_t length, const char* prefix, size_t* rest) {
    const size_t n = std::strlen(prefix);
    if (length < n || std::memcmp(line, prefix, n) != 0) {
        return false;
    }
    *rest = n;
    return true;
}

// A whole number from line[at] on, as %i or %.0f wrote it, ending at
// line[*end]; false for no digits or more than fit.
bool ReadNumber(const char* line, size_t length, size_t at, long long* value, size_t* end) {
    const bool negative = at < length && line[at] == '-';
    if (negative) {
        at++;
    }
    const size_t first = at;
    long long v = 0;
    while (at < length && line[at] >= '0' && line[at] <= '9') {
        // Eighteen digits always fit a long long, so the sum below cannot overflow. A nineteenth
        // digit refuses the number, even when the first ones are zeros.
        if (at - first >= 18) {
            return false;
        }
        v = v * 10 + (line[at] - '0');
        at++;
    }
    // Also refuses a lone minus sign.
    if (at == first) {
        return false;
    }
    *value = negative ? -v : v;
    *end = at;
    return true;
}

// "LABEL N" and nothing more.
bool ReadLabelled(const char* line, size_t length, const char* label, long long* value) {
    size_t at = 0, end = 0;
    // StartsWith must run first, as it sets where the number begins. Requiring end == length
    // refuses "Total Lines : 12x".
    return StartsWith(line, length, label, &at) && ReadNumber(line, length, at, value, &end) && end == length;
}

bool ReadAILevel(const char* line, size_t length, long long* value) {
    size_t at = 0, end = 0;
    // In "AI Level : 30 ms" the number ends at 13 of 16 characters, which leaves exactly the three
    // of " ms"; the length test also keeps memcmp inside the line.
    return StartsWith(line, length, "AI Level : ", &at) && ReadNumber(line, length, at, value, &end) &&
           length - end == 3 && std::memcmp(line + end, " ms", 3) == 0;
}

bool IsVerdict(const char* text, size_t length) {
    static const char* const Verdicts[3] = {" - Winner!", " - Loser!", " - Tie!"};
    for (const char* v : Verdicts) {
        if (length == std::strlen(v) && std::memcmp(text, v, length) == 0) {
            return true;
        }
    }
    return false;
}

// Only the bare "Player" stands without a verdict. "Player 1 - Winner!" matches its 8-character
// prefix and then a whole verdict, while "Player 1" alone is NoName and so begins no record.
Who NameOf(const char* line, size_t length) {
    if (length == 6 && std::memcmp(line, "Player", 6) == 0) {
        return NamePlayer;
    }
    size_t at = 0;
    if (StartsWith(line, length, "Player 1", &at) && IsVerdict(line + at, length - at)) {
        return NamePlayer1;
    }
    if (StartsWith(line, length, "Player 2", &at) && IsVerdict(line + at, length - at)) {
        return NamePlayer2;
    }
    if (StartsWith(line, length, "AI", &at) && IsVerdict(line + at, length - at)) {
        return NameAI;
    }
    return NoName;
}

long long Larger(long long a, long long b) { return a > b ? a : b; }

}  // namespace

// The step intervals of the difficulty screen's choices.
PlayWay WayOfAILevel(long long aiLevel) {
    switch (aiLevel) {
        case 30:
            return WayPace1;
        case 20:
            return WayPace2;
        case 10:
            return WayPace3;
        case 5:
            return WayPace4;
        case 0:
            return WayPace6;
        default:
            return WayCount;
    }
}

ResultsTally::ResultsTally()
    : skipped(0), chartStart(0), chartCount(0), overlong(false), currentLines(0), holding(false), inJunk(false) {
    std::memset(bests, 0, sizeof(bests));
    std::memset(chart, 0, sizeof(chart));
    std::memset(&current, 0, sizeof(current));
    std::memset(&held, 0, sizeof(held));
}

long long ResultsTally::Games() const {
    long long n = 0;
    // AddGame counts a game under one way only, so a game between two players adds one here, not
    // two.
    for (const WayBests& b : bests) {
        n += b.games;
    }
    return n;
}

// chartStart is the oldest game's slot. With 30 games and chartStart 3, i = 29 gives slot 32 % 30
// = 2, the latest. i must be below ChartCount().
const ChartGame& ResultsTally::Chart(int i) const { return chart[(chartStart + i) % ChartGames]; }

void ResultsTally::Feed(const char* bytes, size_t count) {
    const char* at = bytes;
    const char* const end = bytes + count;
    while (at < end) {
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        const char* stop = newline != nullptr ? newline : end;
        const size_t n = static_cast<size_t>(stop - at);
        // A line may be taken straight from the caller's bytes only when nothing of it came in an
        // earlier piece.
        if (newline != nullptr && partial.empty() && !overlong) {
            // The usual case: a whole line within this piece.
            if (n > LongestLine) {
                TakeLine(JunkLine, 1);
            } else {
                TakeLine(at, n);
            }
        } else {
            // With 150 characters kept and 60 more coming, 210 is over the limit: the text is let
            // go, and the flag alone lasts until the line end.
            if (!overlong && partial.size() + n > LongestLine) {
                overlong = true;
                partial.clear();
            } else if (!overlong) {
                partial.append(at, n);
            }
            if (newline != nullptr) {
                if (overlong) {
                    TakeLine(JunkLine, 1);
                } else {
                    TakeLine(partial.data(), partial.size());
                }
                // Only after TakeLine, which reads from partial's own storage.
                partial.clear();
                overlong = false;
            }
        }
        at = newline != nullptr ? newline + 1 : end;
    }
}

void ResultsTally::Finish() {
    // A last line without its line end still counts.
    if (overlong) {
        TakeLine(JunkLine, 1);
    } else if (!partial.empty()) {
        TakeLine(partial.data(), partial.size());
    }
    partial.clear();
    overlong = false;
    // Five lines are the name and four figures, a whole record that was only waiting for a
    // possible pace line.
    if (currentLines == 5) {
        EndRecord();
    } else if (currentLines > 0) {
        currentLines = 0;
        DropHeld();
        Drop(1);
    }
    // A Player 1 record still waiting now has lost its other half for good.
    DropHeld();
}

void ResultsTally::TakeLine(const char* line, size_t length) {
    // CR LF line ends, and spaces an editor may have left.
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == ' ' || line[length - 1] == '\t')) {
        length--;
    }
    if (currentLines == 5) {
        // The figures are complete; the computer's pace may follow.
        if (ReadAILevel(line, length, &current.aiLevel)) {
            current.hasAILevel = true;
            EndRecord();
            return;
        }
        // Not the pace, so the record is over, but this line is still unread: it goes on below,
        // where it may be the next name.
        EndRecord();
    } else if (currentLines > 0) {
        // A blank line between the figures fails here too and costs the record; blanks are
        // harmless only between records.
        if (TakeFigureLine(line, length)) {
            return;
        }
        // Cut short or garbled: the line may begin the next record.
        currentLines = 0;
        DropHeld();
        Drop(1);
    }
    if (length == 0) {
        return;
    }
    const Who who = NameOf(line, length);
    if (who != NoName) {
        // Clears hasAILevel as well; left over from a computer's record, it would get the next
        // human record dropped.
        std::memset(&current, 0, sizeof(current));
        current.who = who;
        currentLines = 1;
        inJunk = false;
        return;
    }
    // A run of stray lines counts as one skipped record, however long it is.
    if (!inJunk) {
        Drop(1);
    }
}

bool ResultsTally::TakeFigureLine(const char* line, size_t length) {
    // With only the name read, currentLines is 1 and figure 0, "Total Lines : ", is due. A figure
    // out of its order is refused.
    const int figure = currentLines - 1;
    if (!ReadLabelled(line, length, FigureLabels[figure], &current.figures[figure])) {
        return false;
    }
    currentLines++;
    return true;
}

void ResultsTally::EndRecord() {
    currentLines = 0;
    TakeRecord();
}

// Pairs each record with its game's other one.
void ResultsTally::TakeRecord() {
    switch (current.who) {
        case NamePlayer:
            // A record that starts a new game ends the wait of any held one, which then counts as
            // skipped.
            DropHeld();
            if (current.hasAILevel) {
                Drop(1);
            } else {
                AddGame(WayAlone, current, nullptr);
            }
            break;
        case NamePlayer1:
            DropHeld();
            if (current.hasAILevel) {
                Drop(1);
            } else {
                held = current;
                holding = true;
            }
            break;
        case NamePlayer2:
            if (!holding || current.hasAILevel) {
                DropHeld();
                Drop(1);
            } else {
                // Cleared without DropHeld, since the held record is used here and must not count
                // as skipped.
                holding = false;
                AddGame(WayFriend, held, &current);
            }
            break;
        // Only NameAI comes here, because TakeLine starts no record for NoName.
        default: {
            const PlayWay way = current.hasAILevel ? WayOfAILevel(current.aiLevel) : WayCount;
            // WayCount must not reach AddGame, where it would index past the end of bests. A pace
            // of 15 after a held Player 1 record skips two records, one for each half.
            if (!holding || way == WayCount) {
                DropHeld();
                Drop(1);
            } else {
                holding = false;
                AddGame(way, held, nullptr);
            }
            break;
        }
    }
}

// Lines that follow a skipped record, up to the next name, are its
// remains, not more records.
void ResultsTally::Drop(long long records) {
    skipped += records;
    inJunk = true;
}

// Unlike Drop it leaves inJunk alone, as the lines being read now are not the held record's.
void ResultsTally::DropHeld() {
    if (holding) {
        holding = false;
        skipped++;
    }
}

// second is null unless two people played; the computer's figures are never passed, so they enter
// neither the bests nor the chart.
void ResultsTally::AddGame(PlayWay way, const Record& human, const Record* second) {
    WayBests& b = bests[way];
    b.games++;
    for (const Record* r : {&human, second}) {
        if (r == nullptr) {
            continue;
        }
        b.score = Larger(b.score, r->figures[FigureScore]);
        b.lines = Larger(b.lines, r->figures[FigureLines]);
        b.level = Larger(b.level, r->figures[FigureLevel]);
    }
    ChartGame game;
    game.way = way;
    game.score = human.figures[FigureScore];
    game.score2 = second != nullptr ? second->figures[FigureScore] : 0;
    // While the ring fills, chartStart stays 0. The 31st game then overwrites slot 0, the oldest,
    // and chartStart moves to 1.
    if (chartCount < ChartGames) {
        chart[(chartStart + chartCount) % ChartGames] = game;
        chartCount++;
    } else {
        chart[chartStart] = game;
        chartStart = (chartStart + 1) % ChartGames;
    }
}

bool ReadResultsLog(const char* path, ResultsTally* tally, std::string* problem) {
    // Without waiting: a pipe with no writer would hold the open for good.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            tally->Finish();
            return true;
        }
        *problem = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = true;
    // Asked of the open descriptor and not of the path, so the file tested is the one that is
    // read.
    if (::fstat(fd, &st) != 0) {
        *problem = std::strerror(errno);
        ok = false;
    } else if (!S_ISREG(st.st_mode)) {
        *problem = "not a regular file";
        ok = false;
    }
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            tally->Feed(buffer.data(), static_cast<size_t>(n));
        } else if (n == 0) {
            // A read interrupted by a signal sets EINTR and is simply tried again.
            break;
        } else if (errno != EINTR) {
            *problem = std::strerror(errno);
            ok = false;
        }
    }
    ::close(fd);
    // After a failed read too, so that a complete last record still counts.
    tally->Finish();
    return ok;
}
