/*
 * Turns lines of text into Message values and back, and maps messages to and from the platform's
 * stream events. split_frame cuts a frame into lines without their line ends, the form
 * parse_message takes; there words_of cuts the line into words and Parser picks the kind from the
 * Names table and reads that kind's fields in a fixed order. format_message goes the other way, so
 * its order of fields must stay the same as in Parser::fields. Nothing is remembered between
 * calls, and a refused frame or line gives false with the reason in *why.
 */
#include "net/protocol.h"

#include <cstdio>
#include <string_view>

namespace net {

namespace {

struct KindName {
    MessageKind kind;
    const char* name;
};

// These spellings are what travels on the wire, read by both name_of and Parser::parse. Both
// search by value, so the order of entries is free, but a kind without an entry would be written
// as "?" and could not be parsed.
const KindName Names[] = {
    {Open, "open"}, {Join, "join"}, {Back, "back"},     {Check, "c"},     {Key, "k"},         {Quiet, "q"},
    {Late, "t"},    {Through, "a"}, {Room, "room"},     {Start, "start"}, {Resume, "resume"}, {Away, "away"},
    {Here, "here"}, {Over, "over"}, {Result, "result"}, {Error, "error"},
};

const char* name_of(MessageKind kind) {
    for (const KindName& k : Names) {
        if (k.kind == kind) {
            return k.name;
        }
    }
    return "?";
}

// A line cut at single spaces, without copying; more words than a message
// has count as one too many.
struct Words {
    // The longest counted message is a key message: its name, its time and MaxKeysPerMessage
    // bytes. The extra slot lets an overlong line show a count that no size check accepts.
    enum { Most = 2 + MaxKeysPerMessage + 1 };
    std::string_view word[Most];
    size_t count;
    size_t size() const { return count; }
    const std::string_view& operator[](size_t i) const { return word[i]; }
};

// The words are views into the line, so the line must outlive them and stay unchanged.
bool words_of(const std::string& line, Words* words) {
    words->count = 0;
    size_t from = 0;
    // Runs one step past the last character so that the end of the line closes the last word just
    // as a space does.
    for (size_t i = 0; i <= line.size(); i++) {
        if (i == line.size() || line[i] == ' ') {
            // An empty word means a space at the start or end, or two in a row. An empty line
            // fails here too, so success means there is at least one word.
            if (i == from) {
                return false;
            }
            // Words past the last slot are still checked for stray spaces but not stored, so count
            // stops at Most.
            if (words->count < Words::Most) {
                words->word[words->count++] = std::string_view(line).substr(from, i - from);
            }
            from = i + 1;
        }
    }
    return true;
}

bool read_number(std::string_view word, long long limit, long long* value) {
    // Ten digits at most keep n at or below 9999999999, so the sum below cannot overflow a long
    // long. A leading zero is refused except for "0" itself, which leaves one spelling for each
    // number; signs fail the digit test.
    if (word.empty() || word.size() > 10 || (word.size() > 1 && word[0] == '0')) {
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
    *value = n;
    return true;
}

// The limit is itself an int, so a number that passed it survives the cast. *value is left alone
// on failure.
bool read_int(std::string_view word, int limit, int* value) {
    long long n = 0;
    if (!read_number(word, limit, &n)) {
        return false;
    }
    *value = static_cast<int>(n);
    return true;
}

bool read_time(std::string_view word, int* value) { return read_int(word, platform::MaxStreamHundredths, value); }

// Takes just the form hash_text writes: 16 digits with lower-case letters. Four bits for each
// digit fill the 64 bits exactly, so nothing is shifted out.
bool read_hash(std::string_view word, uint64_t* hash) {
    if (word.size() != 16) {
        return false;
    }
    uint64_t h = 0;
    for (char c : word) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        h = (h << 4) | static_cast<uint64_t>(digit);
    }
    *hash = h;
    return true;
}

// HH:MM:SS.CC
bool read_clock(std::string_view word, int* hundredths) {
    if (word.size() != 11 || word[2] != ':' || word[5] != ':' || word[8] != '.') {
        return false;
    }
    int part[4];
    for (int i = 0; i < 4; i++) {
        // The pairs of digits start at 0, 3, 6 and 9, stepping over the separators checked above.
        // "01:02:03.04" gives the parts 1, 2, 3 and 4, and so 372304 hundredths.
        const std::string_view two = word.substr(3 * i, 2);
        if (two[0] < '0' || two[0] > '9' || two[1] < '0' || two[1] > '9') {
            return false;
        }
        part[i] = (two[0] - '0') * 10 + (two[1] - '0');
    }
    if (part[0] > 23 || part[1] > 59 || part[2] > 59) {
        return false;
    }
    *hundredths = ((part[0] * 60 + part[1]) * 60 + part[2]) * 100 + part[3];
    return true;
}

bool is_upper_letters(std::string_view word, size_t count) {
    if (word.size() != count) {
        return false;
    }
    for (char c : word) {
        if (c < 'A' || c > 'Z') {
            return false;
        }
    }
    return true;
}

// Reads one line that has already been cut into words. It holds the line and the words by
// reference, so both must live as long as the parser. After a refusal the message may be partly
// filled and should not be used.
class Parser {
public:
    Parser(const std::string& l, const Words& w, Message* out, std::string* reason)
        : line(l), words(w), m(out), why(reason) {}

    bool parse() {
        const std::string_view name = words[0];
        // make_message resets the whole message before any field is read, which gives bad() its
        // kind and lets keys() count up from zero. An unknown name leaves the message untouched,
        // and the reason quotes at most 16 characters of it.
        for (const KindName& k : Names) {
            if (name == k.name) {
                *m = make_message(k.kind);
                return fields();
            }
        }
        return refuse("not a message: " + std::string(name.substr(0, 16)));
    }

private:
    // Returns false so that a check can end in "|| bad()" or "return refuse(...)" and set the
    // reason on the way out.
    bool refuse(const std::string& reason) {
        *why = reason;
        return false;
    }
    bool bad() { return refuse(std::string("a ") + name_of(m->kind) + " message of the wrong form"); }
    bool count(size_t n) { return words.size() == n; }

    // Sets its own reason on failure, unlike code() and seat(), which leave that to the caller. A
    // well-formed number of another version is told apart from a malformed word.
    bool version(std::string_view word) {
        if (!read_int(word, 999999, &m->version)) {
            return bad();
        }
        if (m->version != ProtocolVersion) {
            return refuse("protocol version " + std::string(word) + " is not spoken here (this server speaks " +
                          std::to_string(ProtocolVersion) + ")");
        }
        return true;
    }

    // Letters are raised to upper case before the check, so a code in small letters is accepted
    // and m->code holds the upper-case form.
    bool code(std::string_view word) {
        m->code = code_as_typed(std::string(word));
        return valid_code(m->code);
    }

    bool seat(std::string_view word) { return read_int(word, 2, &m->seat) && m->seat >= 1; }

    bool fields() {
        switch (m->kind) {
            case Open:
                return count(2) ? version(words[1]) : bad();
            case Join:
                if (!count(3)) {
                    return bad();
                }
                // bad() is tied to the code alone; put around the whole expression it would
                // overwrite the reason that version() gave.
                return version(words[1]) && (code(words[2]) || bad());
            case Back:
                if (!count(6)) {
                    return bad();
                }
                // Returns false without bad() to keep the reason already set by version().
                if (!version(words[1])) {
                    return false;
                }
                m->token = std::string(words[4]);
                if (!code(words[2]) || !seat(words[3]) || !valid_token(m->token) ||
                    !read_int(words[5], platform::MaxStreamEvents, &m->have)) {
                    return bad();
                }
                return true;
            case Check:
                if (!count(5) || !read_time(words[1], &m->at) || !read_int(words[2], 2000000000, &m->score) ||
                    !read_int(words[3], 1000000, &m->lines) || !read_hash(words[4], &m->hash)) {
                    return bad();
                }
                return true;
            case Key:
                return keys();
            case Quiet:
            case Through:
                return (count(2) && read_time(words[1], &m->at)) || bad();
            case Late:
                return (count(3) && read_time(words[1], &m->due) && read_time(words[2], &m->at)) || bad();
            case Room:
                // Runs before the count is checked, so the fourth word is read only if it was
                // stored.
                m->token = words.size() == 4 ? std::string(words[3]) : std::string();
                if (!count(4) || !code(words[1]) || !seat(words[2]) || !valid_token(m->token)) {
                    return bad();
                }
                return true;
            case Start:
                return (count(2) && read_clock(words[1], &m->start)) || bad();
            case Resume:
                return (count(2) && read_int(words[1], platform::MaxStreamEvents, &m->have)) || bad();
            case Away:
                return (count(2) && read_int(words[1], 3600, &m->seconds)) || bad();
            case Here:
                return count(1) || bad();
            case Over:
                if (!count(3) || !read_time(words[1], &m->at)) {
                    return bad();
                }
                if (words[2] == "end") {
                    m->reason = OverEnd;
                } else if (words[2] == "gone") {
                    m->reason = OverGone;
                } else {
                    return bad();
                }
                return true;
            case Result:
                if (!count(7) || !seat(words[1]) || !read_int(words[2], 2, &m->outcome) ||
                    !read_int(words[3], 1000000, &m->lines) || !read_int(words[4], 2000000000, &m->score) ||
                    !read_int(words[5], 1000, &m->level) || !read_int(words[6], 1000000, &m->pieces)) {
                    return bad();
                }
                return true;
            case Error:
                // Taken from the line and not from the words, because the text may have more words
                // than are stored. The 6 skips "error" and its space; a bare "error" has 5
                // characters and gives an empty text.
                m->text = line.size() > 6 ? line.substr(6) : std::string();
                return true;
        }
        return bad();
    }

    bool keys() {
        // The upper bound is also what keeps the loop below from storing more than
        // MaxKeysPerMessage bytes. At least one byte is required.
        if (words.size() < 3 || words.size() > 2 + MaxKeysPerMessage || !read_time(words[1], &m->at)) {
            return bad();
        }
        for (size_t i = 2; i < words.size(); i++) {
            if (!read_int(words[i], 255, &m->bytes[m->byte_count])) {
                return bad();
            }
            m->byte_count++;
        }
        return true;
    }

    const std::string& line;
    const Words& words;
    Message* m;
    std::string* why;
};

std::string clock_text(int hundredths) {
    const int day = 24 * 360000;
    // Wraps any value into one day, negative ones too, since % keeps the sign: -1 becomes 8639999
    // and prints as 23:59:59.99.
    const int h = (hundredths % day + day) % day;
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%02d", h / 360000, h / 6000 % 60, h / 100 % 60, h % 100);
    return text;
}

std::string hash_text(uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Printable ASCII words parted by single spaces, short enough for a line.
std::string plain_text(const std::string& text) {
    std::string plain;
    for (char c : text) {
        // Leaves room for "error " and the line end, 7 characters in all. The text stops at
        // MaxLineBytes - 8, so the finished line stays within the limit parse_message sets.
        if (plain.size() + 8 >= MaxLineBytes) {
            break;
        }
        // Drops leading and repeated spaces, which words_of would refuse on the other side.
        if (c == ' ' && (plain.empty() || plain.back() == ' ')) {
            continue;
        }
        plain += (c > 0x20 && c < 0x7f) ? c : (c == ' ' ? ' ' : '?');
    }
    while (!plain.empty() && plain.back() == ' ') {
        plain.pop_back();
    }
    return plain;
}

}  // namespace

// Gives every number a known value, so a caller sets just the fields its kind uses. The version is
// already the one spoken here, but seat 0 is not one the parser accepts and has to be replaced for
// the kinds that carry a seat.
Message make_message(MessageKind kind) {
    Message m;
    m.kind = kind;
    m.version = ProtocolVersion;
    m.seat = 0;
    m.have = 0;
    m.at = 0;
    m.due = 0;
    for (int& b : m.bytes) {
        b = 0;
    }
    m.byte_count = 0;
    m.score = 0;
    m.lines = 0;
    m.hash = 0;
    m.start = 0;
    m.seconds = 0;
    m.reason = OverEnd;
    m.outcome = 0;
    m.level = 0;
    m.pieces = 0;
    return m;
}

// The result ends in a line end, which split_frame takes off again; parse_message expects the line
// without it. Values are not checked here, so one outside the parser's limits is written out and
// refused by the reader.
std::string format_message(const Message& m) {
    std::string line = name_of(m.kind);
    auto add = [&line](const std::string& word) { line += " " + word; };
    auto number = [&add](long long n) { add(std::to_string(n)); };
    switch (m.kind) {
        case Open:
            number(m.version);
            break;
        case Join:
            number(m.version);
            add(m.code);
            break;
        case Back:
            number(m.version);
            add(m.code);
            number(m.seat);
            add(m.token);
            number(m.have);
            break;
        case Check:
            number(m.at);
            number(m.score);
            number(m.lines);
            add(hash_text(m.hash));
            break;
        case Key:
            number(m.at);
            for (int i = 0; i < m.byte_count; i++) {
                number(m.bytes[i]);
            }
            break;
        case Quiet:
        case Through:
            number(m.at);
            break;
        case Late:
            number(m.due);
            number(m.at);
            break;
        case Room:
            add(m.code);
            number(m.seat);
            add(m.token);
            break;
        case Start:
            add(clock_text(m.start));
            break;
        case Resume:
            number(m.have);
            break;
        case Away:
            number(m.seconds);
            break;
        case Here:
            break;
        case Over:
            number(m.at);
            add(m.reason == OverGone ? "gone" : "end");
            break;
        case Result:
            number(m.seat);
            number(m.outcome);
            number(m.lines);
            number(m.score);
            number(m.level);
            number(m.pieces);
            break;
        case Error:
            if (!m.text.empty()) {
                add(plain_text(m.text));
            }
            break;
    }
    return line + "\n";
}

bool parse_message(const std::string& line, Message* m, std::string* why) {
    // MaxLineBytes counts the line end, which is already gone here, so a line of exactly that many
    // characters is one too long. split_frame applies the same limit.
    if (line.empty() || line.size() >= MaxLineBytes) {
        *why = line.empty() ? "an empty message" : "a message too long";
        return false;
    }
    Words words;
    if (!words_of(line, &words)) {
        *why = "words parted by more than one space";
        return false;
    }
    Parser parser(line, words, m, why);
    return parser.parse();
}

// Lines found before a fault stay in *lines, so the list counts only when the result is true.
bool split_frame(const std::string& frame, std::vector<std::string>* lines, std::string* why) {
    lines->clear();
    if (frame.empty()) {
        *why = "an empty frame";
        return false;
    }
    if (frame.size() > MaxFrameBytes) {
        *why = "a frame too large";
        return false;
    }
    size_t from = 0;
    for (size_t i = 0; i < frame.size(); i++) {
        const char c = frame[i];
        if (c == '\n') {
            if (i == from) {
                *why = "an empty message";
                return false;
            }
            if (i - from + 1 > MaxLineBytes) {
                *why = "a message too long";
                return false;
            }
            lines->push_back(frame.substr(from, i - from));
            // Where char is signed, bytes from 0x80 up are negative and fall under the first test;
            // where it is unsigned, the second catches them. A carriage return is refused as well,
            // so lines must end in a bare line feed.
            from = i + 1;
        } else if (c < 0x20 || c >= 0x7f) {
            *why = "a character that is not printable ASCII";
            return false;
        }
    }
    // After a complete last line, from stands at the end of the frame; anything else is an
    // unfinished message.
    if (from != frame.size()) {
        *why = "a message without its line end";
        return false;
    }
    return true;
}

bool sent_by_client(MessageKind kind) {
    switch (kind) {
        case Open:
        case Join:
        case Back:
        case Check:
        case Key:
        case Quiet:
        case Late:
        case Through:
            return true;
        default:
            return false;
    }
}

// Key, Quiet, Late and Through go both ways. Every other kind belongs to one side, and a kind not
// listed in sent_by_client counts as the server's.
bool sent_by_server(MessageKind kind) {
    return kind == Key || kind == Quiet || kind == Late || kind == Through || !sent_by_client(kind);
}

// One event makes one message, so a key message built here carries a single byte. An event that is
// neither Key nor Quiet is treated as Late.
Message event_message(const platform::StreamEvent& e) {
    Message m = make_message(Key);
    switch (e.kind) {
        case platform::StreamEvent::Key:
            m.at = e.at;
            m.bytes[0] = e.byte;
            m.byte_count = 1;
            break;
        case platform::StreamEvent::Quiet:
            m.kind = Quiet;
            m.at = e.at;
            break;
        default:
            m.kind = Late;
            m.due = e.due;
            m.at = e.at;
            break;
    }
    return m;
}

// Appends to the list without clearing it. A key message becomes one event per byte, all at the
// message's time: "k 120 65 66" adds two events, with bytes 65 and 66. Kinds other than Key, Quiet
// and Late add nothing.
void message_events(const Message& m, std::vector<platform::StreamEvent>* events) {
    platform::StreamEvent e = {0, m.at, 0, 0};
    switch (m.kind) {
        case Key:
            e.kind = platform::StreamEvent::Key;
            for (int i = 0; i < m.byte_count; i++) {
                e.byte = m.bytes[i];
                events->push_back(e);
            }
            break;
        case Quiet:
            e.kind = platform::StreamEvent::Quiet;
            events->push_back(e);
            break;
        case Late:
            e.kind = platform::StreamEvent::Late;
            e.due = m.due;
            events->push_back(e);
            break;
        default:
            break;
    }
}

// Must agree with the number of events message_events appends for the same message.
int event_count(const Message& m) {
    switch (m.kind) {
        case Key:
            return m.byte_count;
        case Quiet:
        case Late:
            return 1;
        default:
            return 0;
    }
}

bool valid_code(const std::string& code) { return is_upper_letters(code, CodeLetters); }

// Small hexadecimal digits only; unlike a code, a token is not changed to fit before it is
// checked.
bool valid_token(const std::string& token) {
    if (token.size() != TokenDigits) {
        return false;
    }
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Changes just a to z, whatever the locale. Other characters and the length stay as they are, so
// valid_code still has to judge the result.
std::string code_as_typed(const std::string& code) {
    std::string upper = code;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

}  // namespace net
