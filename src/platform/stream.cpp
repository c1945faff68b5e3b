/*
 * Turns a KeyStream into replay text and back. stream_text writes a version line, the game, the
 * start clock, the events with any link lines placed among them, and an end line that counts both.
 * Reader goes through such text line by line, choosing the parser by line number and first word,
 * and stops at the first fault with the reason in *why. The caller's stream is filled only after
 * an end line whose counts match. read_stream_file checks the file's type and size before handing
 * its text to the same reader.
 */
#include "stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The format number follows the last space directly, so the first line cuts into three words, the
// number being the third.
const char Magic[] = "brixel-ai replay ";
const int HundredthsPerDay = 24 * 360000;
const int MaxModeLetters = 16;
// The longest line is the game's: the word game, the mode and up to MaxGameValues values, with one
// place to spare.
const int MaxWords = 2 + MaxGameValues + 1;

// Cuts what it formats at 63 characters without a word, so it suits short lines of numbers only. A
// format may use fewer than three of them; printf ignores the rest.
void append_line(std::string* text, const char* format, int a, int b = 0, int c = 0) {
    char line[64];
    std::snprintf(line, sizeof(line), format, a, b, c);
    *text += line;
}

// One line cut at single spaces (a line from another system may end in
// CR); a line of more words than any has keeps the count only.
struct Words {
    const char* at[MaxWords];
    int length[MaxWords];
    int count;

    // The words are not zero-terminated, so the lengths must match before the bytes are compared.
    bool is(int i, const char* word) const {
        return i < count && length[i] == static_cast<int>(std::strlen(word)) &&
               std::memcmp(at[i], word, length[i]) == 0;
    }
};

// The words point into the line itself and are good only as long as its text is. Two spaces in a
// row give an empty word between them, and an empty line gives one empty word, so a stray space
// changes the count and the line is refused.
Words words_of(const char* line, const char* end) {
    if (end > line && end[-1] == '\r') {
        end--;
    }
    Words w;
    w.count = 0;
    for (const char* from = line;; from++) {
        const char* space = static_cast<const char*>(std::memchr(from, ' ', end - from));
        const char* word_end = space != nullptr ? space : end;
        if (w.count < MaxWords) {
            w.at[w.count] = from;
            w.length[w.count] = static_cast<int>(word_end - from);
        }
        // Counts on past MaxWords, where nothing more is stored, so that the callers' tests of
        // count refuse the line.
        w.count++;
        if (space == nullptr) {
            return w;
        }
        from = space;
    }
}

// A whole number from 0 to limit in decimal digits only.
bool read_count(const char* word, int length, long long limit, int* value) {
    // At most ten digits keeps n far from overflowing a long long: 4294967296 is read whole, then
    // refused by the limit.
    if (length == 0 || length > 10) {
        return false;
    }
    long long n = 0;
    for (int i = 0; i < length; i++) {
        if (word[i] < '0' || word[i] > '9') {
            return false;
        }
        n = n * 10 + (word[i] - '0');
    }
    if (n > limit) {
        return false;
    }
    *value = static_cast<int>(n);
    return true;
}

bool read_signed(const char* word, int length, int* value) {
    const bool minus = length > 0 && word[0] == '-';
    // minus counts as 1 here and so steps over the sign. A lone "-" leaves no digits and is
    // refused. The limit keeps the negation within an int, so -2147483648 is refused as well.
    if (!read_count(word + minus, length - minus, 2147483647, value)) {
        return false;
    }
    *value = minus ? -*value : *value;
    return true;
}

// HH:MM:SS.CC, two digits each.
bool read_clock(const char* word, int length, int* hundredths) {
    if (length != 11 || word[2] != ':' || word[5] != ':' || word[8] != '.') {
        return false;
    }
    int part[4];
    for (int i = 0; i < 4; i++) {
        // The parts start at 0, 3, 6 and 9, which the length of 11 tested above keeps inside the
        // word. 01:02:03.04 gives 1, 2, 3 and 4, and so 3723 seconds and 4 hundredths: 372304.
        if (!read_count(word + 3 * i, 2, 99, &part[i])) {
            return false;
        }
    }
    if (part[0] > 23 || part[1] > 59 || part[2] > 59) {
        return false;
    }
    *hundredths = ((part[0] * 60 + part[1]) * 60 + part[2]) * 100 + part[3];
    return true;
}

void say_too_large(std::string* why) {
    char reason[96];
    std::snprintf(reason, sizeof(reason), "too large (a replay holds at most %d MiB and %d events)",
                  MaxStreamBytes / (1024 * 1024), MaxStreamEvents);
    *why = reason;
}

// Reads one text per object: the line number, the times and the lists build up as it goes and are
// not reset.
class Reader {
public:
    explicit Reader(std::string* w)
        : why(w), line_number(0), version(0), last(0), last_link(0), ended(false), start(0), end(0) {}

    bool read(const std::string& text, KeyStream* stream) {
        const size_t magic = sizeof(Magic) - 1;
        if (text.empty()) {
            return refuse("empty: not a replay");
        }
        if (text.size() > MaxStreamBytes) {
            say_too_large(why);
            return false;
        }
        // A text shorter than Magic is compared with as much of it as there is, so a file cut off
        // after "brixel" is called truncated, not foreign.
        if (text.compare(0, magic, Magic, std::min(magic, text.size())) != 0) {
            return refuse("not a replay");
        }
        const char* line = text.data();
        const char* const stop = line + text.size();
        while (line < stop) {
            const char* line_end = static_cast<const char*>(std::memchr(line, '\n', stop - line));
            // Every line must end in a newline, the last one too; without it the text was cut
            // short.
            if (line_end == nullptr) {
                return refuse("truncated");
            }
            line_number++;
            // Link lines are taken before the cut into words, because the text of an r line may
            // hold any number of spaces. They count only in the link format and after the three
            // opening lines.
            if (version == LinkStreamVersion && line_number > 3 && line_end - line >= 2 && line[1] == ' ' &&
                (line[0] == 'r' || line[0] == 'l')) {
                if (ended) {
                    return at_line("text after the end");
                }
                if (!read_link(line, line_end)) {
                    return false;
                }
            } else if (!read_line(words_of(line, line_end))) {
                return false;
            }
            line = line_end + 1;
        }
        if (!ended) {
            return refuse("truncated");
        }
        // Reached only when everything was accepted, so a refused replay leaves the caller's
        // stream as it was.
        stream->game = game;
        stream->start = start;
        stream->events.swap(events);
        stream->link.swap(link);
        stream->end = end;
        return true;
    }

private:
    bool refuse(const char* reason) {
        *why = reason;
        return false;
    }
    bool at_line(const char* reason) {
        char said[160];
        std::snprintf(said, sizeof(said), "line %d: %s", line_number, reason);
        // refuse copies the text into *why, so the local buffer need not outlive this call.
        return refuse(said);
    }

    bool read_line(const Words& w) {
        if (ended) {
            return at_line("text after the end");
        }
        switch (line_number) {
            case 1:
                return read_version(w);
            case 2:
                return w.is(0, "game") ? read_game(w) : at_line("the game should be named here");
            case 3:
                if (w.count != 2 || !w.is(0, "start") || !read_clock(w.at[1], w.length[1], &start)) {
                    return at_line("the start should be a clock reading HH:MM:SS.CC");
                }
                return true;
            default:
                return w.is(0, "end") ? read_end(w) : read_event(w);
        }
    }

    bool read_version(const Words& w) {
        // Hides the member of the same name, which is set below only once the format is known to
        // be one of the two.
        int version = 0;
        if (w.count != 3 || !read_count(w.at[2], w.length[2], 999999, &version)) {
            return refuse("not a replay");
        }
        if (version != StreamVersion && version != LinkStreamVersion) {
            char said[128];
            std::snprintf(said, sizeof(said),
                          "made by another version of the game (replay format %d; this one plays formats %d and %d)",
                          version, StreamVersion, LinkStreamVersion);
            return refuse(said);
        }
        this->version = version;
        return true;
    }

    // r AT LINE or l AT STATE.
    bool read_link(const char* line, const char* end_of_line) {
        if (end_of_line > line && end_of_line[-1] == '\r') {
            end_of_line--;
        }
        // The caller has seen the kind and a space, so line + 2 is within the line or at its end,
        // even after a CR is dropped.
        const char* at_end = static_cast<const char*>(std::memchr(line + 2, ' ', end_of_line - line - 2));
        LinkLine l;
        l.kind = line[0];
        l.state = 0;
        if (at_end == nullptr ||
            !read_count(line + 2, static_cast<int>(at_end - line - 2), MaxStreamHundredths, &l.at)) {
            return at_line("not a time in hundredths");
        }
        // Link lines keep a clock of their own: after an event at 500, a link line at 490 is
        // accepted as long as no earlier link line was later than that.
        if (l.at < last_link) {
            return at_line("times go backwards");
        }
        // All that follows the second space, further spaces included: "r 120 a b" gives the time
        // 120 and the text "a b".
        const char* rest = at_end + 1;
        const int length = static_cast<int>(end_of_line - rest);
        if (l.kind == LinkLine::State) {
            if (!read_count(rest, length, 3, &l.state)) {
                return at_line("not a state of a link");
            }
        } else {
            if (length == 0 || length > MaxLinkLineBytes) {
                return at_line("not a line a link gives");
            }
            for (int i = 0; i < length; i++) {
                // Printable ASCII only. Bytes from 128 up fail one test or the other, whether char
                // is signed or not.
                if (rest[i] < ' ' || rest[i] > '~') {
                    return at_line("not a line a link gives");
                }
            }
            l.text.assign(rest, static_cast<size_t>(length));
        }
        if (link.size() == MaxStreamEvents) {
            say_too_large(why);
            return false;
        }
        // The number of events read so far, which is the link line's place among them: after two
        // events it is 2, and stream_text writes the line before the event at index 2.
        l.after = static_cast<int>(events.size());
        link.push_back(l);
        last_link = l.at;
        return true;
    }

    bool read_game(const Words& w) {
        // Bounding the count first keeps the loops below within the words that were stored.
        if (w.count < 2 || w.count - 2 > MaxGameValues || w.length[1] == 0 || w.length[1] > MaxModeLetters) {
            return at_line("not a game");
        }
        for (int i = 0; i < w.length[1]; i++) {
            if (w.at[1][i] < 'a' || w.at[1][i] > 'z') {
                return at_line("not a game");
            }
        }
        game.mode.assign(w.at[1], w.length[1]);
        for (int i = 2; i < w.count; i++) {
            int value = 0;
            if (!read_signed(w.at[i], w.length[i], &value)) {
                return at_line("not a game");
            }
            game.values.push_back(value);
        }
        return true;
    }

    // A clock after the start that does not go back.
    bool read_time(const Words& w, int i, int* at) {
        if (!read_count(w.at[i], w.length[i], MaxStreamHundredths, at)) {
            return at_line("not a time in hundredths");
        }
        // An equal time is allowed, so several events may share one hundredth.
        if (*at < last) {
            return at_line("times go backwards");
        }
        return true;
    }

    bool read_event(const Words& w) {
        StreamEvent e = {0, 0, 0, 0};
        if (w.is(0, "k") && w.count == 3) {
            e.kind = StreamEvent::Key;
            if (!read_time(w, 1, &e.at)) {
                return false;
            }
            if (!read_count(w.at[2], w.length[2], 255, &e.byte)) {
                return at_line("a key byte out of range (0 to 255)");
            }
        } else if (w.is(0, "q") && w.count == 2) {
            e.kind = StreamEvent::Quiet;
            if (!read_time(w, 1, &e.at)) {
                return false;
            }
        } else if (w.is(0, "t") && w.count == 3) {
            e.kind = StreamEvent::Late;
            // Both times are held against the event before. After one at 290, "t 300 305" gives
            // due 300 and at 305, and the next event may not come before 305.
            if (!read_time(w, 1, &e.due) || !read_time(w, 2, &e.at)) {
                return false;
            }
        } else {
            return at_line("not understood");
        }
        if (events.size() == MaxStreamEvents) {
            say_too_large(why);
            return false;
        }
        events.push_back(e);
        last = e.at;
        return true;
    }

    bool read_end(const Words& w) {
        int count = 0;
        // The link format has a fourth word, the number of link lines: "end 900 2 1" closes a
        // replay of two events and one link line at 900.
        if (w.count != (version == LinkStreamVersion ? 4 : 3)) {
            return at_line("not understood");
        }
        int lines = 0;
        if (version == LinkStreamVersion &&
            (!read_count(w.at[3], w.length[3], MaxStreamEvents, &lines) || lines != static_cast<int>(link.size()))) {
            return at_line("the end counts other link lines than the replay has");
        }
        if (!read_time(w, 1, &end)) {
            return false;
        }
        // A count that differs shows that lines were lost or added, even where each remaining line
        // reads well.
        if (!read_count(w.at[2], w.length[2], MaxStreamEvents, &count) || count != static_cast<int>(events.size())) {
            char said[96];
            // The word is not zero-terminated, so it is printed by length, and at most 20
            // characters of it to fit the buffer.
            std::snprintf(said, sizeof(said), "the end counts %.*s events, the replay has %d",
                          std::min(w.length[2], 20), w.at[2], static_cast<int>(events.size()));
            return at_line(said);
        }
        ended = true;
        return true;
    }

    std::string* why;
    int line_number;
    int version;
    int last;
    int last_link;
    bool ended;
    StreamGame game;
    int start;
    std::vector<StreamEvent> events;
    std::vector<LinkLine> link;
    int end;
};

void append_event(std::string* text, const StreamEvent& e) {
    switch (e.kind) {
        case StreamEvent::Key:
            append_line(text, "k %d %d\n", e.at, e.byte);
            break;
        case StreamEvent::Quiet:
            append_line(text, "q %d\n", e.at);
            break;
        default:
            append_line(text, "t %d %d\n", e.due, e.at);
            break;
    }
}

void append_link(std::string* text, const LinkLine& l) {
    if (l.kind == LinkLine::State) {
        append_line(text, "l %d %d\n", l.at, l.state);
        return;
    }
    // The text is added to the string directly, as append_line would cut a long one.
    append_line(text, "r %d ", l.at);
    *text += l.text + "\n";
}

}  // namespace

std::string stream_text(const KeyStream& stream) {
    // Decides the format: a stream without link lines is written as StreamVersion, with no link
    // count at its end.
    const bool linked = !stream.link.empty();
    std::string text = Magic;
    append_line(&text, "%d\ngame ", linked ? LinkStreamVersion : StreamVersion);
    text += stream.game.mode;
    for (int value : stream.game.values) {
        append_line(&text, " %d", value);
    }
    // Brings any start into one day. The remainder of a negative number is negative in C++, hence
    // the added day: -100 becomes 8639900, written 23:59:59.00.
    const int start = (stream.start % HundredthsPerDay + HundredthsPerDay) % HundredthsPerDay;
    char clock[40];
    std::snprintf(clock, sizeof(clock), "\nstart %02d:%02d:%02d.%02d\n", start / 360000, start / 6000 % 60,
                  start / 100 % 60, start % 100);
    text += clock;
    size_t l = 0;
    for (size_t i = 0; i < stream.events.size(); i++) {
        // Writes each link line before the event at index after, which is where the reader will
        // count it again. This relies on the link lines being in order of after, as the reader
        // makes them.
        for (; l < stream.link.size() && static_cast<size_t>(stream.link[l].after) <= i; l++) {
            append_link(&text, stream.link[l]);
        }
        append_event(&text, stream.events[i]);
    }
    // Those that came after the last event, or all of them when there are no events.
    for (; l < stream.link.size(); l++) {
        append_link(&text, stream.link[l]);
    }
    append_line(&text, "end %d %d", stream.end, static_cast<int>(stream.events.size()));
    if (linked) {
        append_line(&text, " %d", static_cast<int>(stream.link.size()));
    }
    text += "\n";
    return text;
}

bool read_stream(const std::string& text, KeyStream* stream, std::string* why) {
    Reader reader(why);
    return reader.read(text, stream);
}

bool read_stream_file(const std::string& path, KeyStream* stream, std::string* why) {
    // A pipe with no writer would hold the open for good, and a device may
    // never end: only a regular file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st;
    std::string text;
    bool ok = false;
    // Asks about the open descriptor, not the path, so that the file checked is the file read.
    if (fstat(fd, &st) != 0) {
        *why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
    } else if (st.st_size > MaxStreamBytes) {
        say_too_large(why);
    } else {
        // Read one byte past the limit, in case the file grew meanwhile.
        char buffer[65536];
        ok = true;
        // A text that passes the limit ends the loop with ok still true; read_stream then refuses
        // it as too large.
        while (text.size() <= MaxStreamBytes) {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                *why = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0) {
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    // After a failed read, *why already has the reason and stream is left untouched.
    return ok && read_stream(text, stream, why);
}

}  // namespace platform
