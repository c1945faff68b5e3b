#include "stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

const char Magic[] = "brixel-ai replay ";
const int HundredthsPerDay = 24 * 360000;
const int MaxModeLetters = 16;

void append_line(std::string* text, const char* format, int a, int b = 0, int c = 0) {
    char line[64];
    std::snprintf(line, sizeof(line), format, a, b, c);
    *text += line;
}

// One line of the text cut at single spaces; a line from another system
// may end in CR.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\r') {
        end--;
    }
    size_t from = 0;
    for (size_t i = 0; i <= end; i++) {
        if (i == end || line[i] == ' ') {
            words.push_back(line.substr(from, i - from));
            from = i + 1;
        }
    }
    return words;
}

// A whole number from 0 to limit in decimal digits only.
bool read_count(const std::string& word, int limit, int* value) {
    if (word.empty() || word.size() > 10) {
        return false;
    }
    long long n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') {
            return false;
        }
        n = n * 10 + (c - '0');
    }
    if (n > limit) {
        return false;
    }
    *value = static_cast<int>(n);
    return true;
}

bool read_signed(const std::string& word, int* value) {
    if (!word.empty() && word[0] == '-') {
        int n = 0;
        if (!read_count(word.substr(1), 2147483647, &n)) {
            return false;
        }
        *value = -n;
        return true;
    }
    return read_count(word, 2147483647, value);
}

bool read_mode(const std::string& word) {
    if (word.empty() || word.size() > MaxModeLetters) {
        return false;
    }
    for (char c : word) {
        if (c < 'a' || c > 'z') {
            return false;
        }
    }
    return true;
}

// HH:MM:SS.CC, two digits each.
bool read_clock(const std::string& word, int* hundredths) {
    if (word.size() != 11 || word[2] != ':' || word[5] != ':' || word[8] != '.') {
        return false;
    }
    int part[4];
    for (int i = 0; i < 4; i++) {
        if (!read_count(word.substr(3 * i, 2), 99, &part[i])) {
            return false;
        }
    }
    if (part[0] > 23 || part[1] > 59 || part[2] > 59) {
        return false;
    }
    *hundredths = ((part[0] * 60 + part[1]) * 60 + part[2]) * 100 + part[3];
    return true;
}

// The text line by line, each without its line end; false when the last
// line has none (the text was cut).
bool lines_of(const std::string& text, std::vector<std::string>* lines) {
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            return false;
        }
        lines->push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return true;
}

std::string too_large_reason() {
    return "too large (a replay holds at most " + std::to_string(MaxStreamBytes / (1024 * 1024)) + " MiB and " +
           std::to_string(MaxStreamEvents) + " events)";
}

class Reader {
public:
    Reader(KeyStream* s, std::string* w) : stream(s), why(w), line_number(0), last(0) {}

    bool read(const std::string& text) {
        if (text.empty()) {
            return refuse("empty: not a replay");
        }
        if (text.size() > MaxStreamBytes) {
            return too_large();
        }
        const std::string magic = Magic;
        if (text.size() < magic.size() && magic.compare(0, text.size(), text) == 0) {
            return refuse("truncated");
        }
        if (text.compare(0, magic.size(), magic) != 0) {
            return refuse("not a replay");
        }
        std::vector<std::string> lines;
        const bool whole = lines_of(text, &lines);
        if (lines.empty()) {
            return refuse("truncated");
        }
        if (!read_version(lines[0])) {
            return false;
        }
        for (size_t i = 1; i < lines.size(); i++) {
            line_number = static_cast<int>(i) + 1;
            const std::vector<std::string> words = words_of(lines[i]);
            if (ended) {
                return at_line("text after the end");
            }
            if (!read_line(words)) {
                return false;
            }
        }
        if (!ended || !whole) {
            return refuse("truncated");
        }
        stream->game = game;
        stream->start = start;
        stream->events.swap(events);
        stream->end = end;
        return true;
    }

private:
    bool refuse(const std::string& reason) {
        *why = reason;
        return false;
    }
    bool at_line(const std::string& reason) { return refuse("line " + std::to_string(line_number) + ": " + reason); }
    bool too_large() { return refuse(too_large_reason()); }

    bool read_version(const std::string& first) {
        const std::vector<std::string> words = words_of(first.substr(std::strlen(Magic) - 1));
        int version = 0;
        if (words.size() != 2 || !words[0].empty() || !read_count(words[1], 999999, &version)) {
            return refuse("not a replay");
        }
        if (version != StreamVersion) {
            return refuse("made by another version of the game (replay format " + std::to_string(version) +
                          "; this one plays format " + std::to_string(StreamVersion) + ")");
        }
        return true;
    }

    bool read_line(const std::vector<std::string>& words) {
        const std::string& kind = words[0];
        if (line_number == 2) {
            return kind == "game" ? read_game(words) : at_line("the game should be named here");
        }
        if (line_number == 3) {
            if (kind != "start" || words.size() != 2 || !read_clock(words[1], &start)) {
                return at_line("the start should be a clock reading HH:MM:SS.CC");
            }
            return true;
        }
        if (kind == "end") {
            return read_end(words);
        }
        return read_event(words);
    }

    bool read_game(const std::vector<std::string>& words) {
        if (words.size() < 2 || !read_mode(words[1]) || words.size() - 2 > MaxGameValues) {
            return at_line("not a game");
        }
        game.mode = words[1];
        for (size_t i = 2; i < words.size(); i++) {
            int value = 0;
            if (!read_signed(words[i], &value)) {
                return at_line("not a game");
            }
            game.values.push_back(value);
        }
        return true;
    }

    // A clock after the start that does not go back.
    bool read_time(const std::string& word, int* at) {
        if (!read_count(word, MaxStreamHundredths, at)) {
            return at_line("not a time in hundredths");
        }
        if (*at < last) {
            return at_line("times go backwards");
        }
        return true;
    }

    bool read_event(const std::vector<std::string>& words) {
        StreamEvent e = {0, 0, 0, 0};
        const std::string& kind = words[0];
        if (kind == "k" && words.size() == 3) {
            e.kind = StreamEvent::Key;
            if (!read_time(words[1], &e.at)) {
                return false;
            }
            if (!read_count(words[2], 255, &e.byte)) {
                return at_line("a key byte out of range (0 to 255)");
            }
        } else if (kind == "q" && words.size() == 2) {
            e.kind = StreamEvent::Quiet;
            if (!read_time(words[1], &e.at)) {
                return false;
            }
        } else if (kind == "t" && words.size() == 3) {
            e.kind = StreamEvent::Late;
            if (!read_time(words[1], &e.due) || !read_time(words[2], &e.at)) {
                return false;
            }
        } else {
            return at_line("not understood");
        }
        if (events.size() == MaxStreamEvents) {
            return too_large();
        }
        events.push_back(e);
        last = e.at;
        return true;
    }

    bool read_end(const std::vector<std::string>& words) {
        int count = 0;
        if (words.size() != 3) {
            return at_line("not understood");
        }
        if (!read_time(words[1], &end)) {
            return false;
        }
        if (!read_count(words[2], MaxStreamEvents, &count) || count != static_cast<int>(events.size())) {
            return at_line("the end counts " + words[2] + " events, the replay has " + std::to_string(events.size()));
        }
        ended = true;
        return true;
    }

    KeyStream* stream;
    std::string* why;
    int line_number;
    int last;
    bool ended = false;
    StreamGame game;
    int start = 0;
    std::vector<StreamEvent> events;
    int end = 0;
};

}  // namespace

std::string stream_text(const KeyStream& stream) {
    std::string text = Magic;
    text += std::to_string(StreamVersion) + "\ngame " + stream.game.mode;
    for (int value : stream.game.values) {
        text += " " + std::to_string(value);
    }
    text += "\n";
    const int start = (stream.start % HundredthsPerDay + HundredthsPerDay) % HundredthsPerDay;
    char clock[32];
    std::snprintf(clock, sizeof(clock), "start %02d:%02d:%02d.%02d\n", start / 360000, start / 6000 % 60,
                  start / 100 % 60, start % 100);
    text += clock;
    for (const StreamEvent& e : stream.events) {
        switch (e.kind) {
            case StreamEvent::Key:
                append_line(&text, "k %d %d\n", e.at, e.byte);
                break;
            case StreamEvent::Quiet:
                append_line(&text, "q %d\n", e.at);
                break;
            default:
                append_line(&text, "t %d %d\n", e.due, e.at);
                break;
        }
    }
    append_line(&text, "end %d %d\n", stream.end, static_cast<int>(stream.events.size()));
    return text;
}

bool read_stream(const std::string& text, KeyStream* stream, std::string* why) {
    Reader reader(stream, why);
    return reader.read(text);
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
    if (fstat(fd, &st) != 0) {
        *why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
    } else if (st.st_size > MaxStreamBytes) {
        *why = too_large_reason();
    } else {
        // Read one byte past the limit, in case the file grew meanwhile.
        char buffer[65536];
        ok = true;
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
    return ok && read_stream(text, stream, why);
}

}  // namespace platform
