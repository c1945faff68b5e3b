// The text of a game's stream: what it reads back, and every kind of input
// it refuses without taking any of it.
#include "platform/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support.h"

namespace {

const std::string Valid =
    "brixel-ai replay 1\n"
    "game computer 20 -1 3 0\n"
    "start 23:59:58.50\n"
    "k 0 0\n"
    "k 0 75\n"
    "q 150\n"
    "k 150 32\n"
    "t 300 302\n"
    "t 400 399\n"
    "k 399 120\n"
    "end 1200 7\n";

// Valid with its line `from` put in place of the line starting with `line`.
std::string With(const std::string& line, const std::string& from) {
    std::string text = Valid;
    // The search includes the line end before `from`, so only the start of a line matches, and the
    // first such line wins. The first line of the text has no line end before it and is taken at
    // 0.
    const size_t at = Valid.compare(0, from.size(), from) == 0 ? 0 : text.find("\n" + from) + 1;
    const size_t end = text.find('\n', at);
    return text.replace(at, end - at, line);
}

std::string Refusal(const std::string& text) {
    platform::KeyStream stream;
    // A start no clock reading can give, so a reader that filled in the stream before finding the
    // mistake would show up below.
    stream.start = -5;
    std::string why;
    EXPECT_FALSE(platform::read_stream(text, &stream, &why));
    EXPECT_EQ(stream.start, -5) << "a refused text changed the stream";
    EXPECT_TRUE(stream.events.empty());
    return why;
}

TEST(Stream, ReadsWhatItWrites) {
    platform::KeyStream s;
    std::string why;
    ASSERT_TRUE(platform::read_stream(Valid, &s, &why)) << why;
    EXPECT_EQ(s.game.mode, "computer");
    EXPECT_EQ(s.game.values, std::vector<int>({20, -1, 3, 0}));
    // Clock readings are kept as hundredths since midnight: 23:59:58.50 is 86398 seconds and 50
    // hundredths, or 8639850.
    EXPECT_EQ(s.start, ((23 * 60 + 59) * 60 + 58) * 100 + 50);
    // Stops the test here if the count is off, since the lines below index into the events.
    ASSERT_EQ(s.events.size(), 7u);
    EXPECT_EQ(s.events[1].kind, 'k');
    EXPECT_EQ(s.events[1].at, 0);
    EXPECT_EQ(s.events[1].byte, 75);
    EXPECT_EQ(s.events[2].kind, 'q');
    EXPECT_EQ(s.events[2].at, 150);
    EXPECT_EQ(s.events[4].kind, 't');
    EXPECT_EQ(s.events[4].due, 300);
    EXPECT_EQ(s.events[4].at, 302);
    EXPECT_EQ(s.end, 1200);
    // Writing must give back the very bytes read, which also covers the events not looked at one
    // by one above.
    EXPECT_EQ(platform::stream_text(s), Valid);

    // A copy whose lines end as on another system reads the same.
    std::string crlf;
    for (char c : Valid) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    platform::KeyStream t;
    ASSERT_TRUE(platform::read_stream(crlf, &t, &why)) << why;
    // The carriage returns are dropped in reading, not kept in the stream, so writing gives plain
    // line ends again.
    EXPECT_EQ(platform::stream_text(t), Valid);
}

// A game online keeps what came from the server: version 2, whose link
// lines stand among the events by their times; version 1 is still written
// for every other game.
const std::string Linked =
    "brixel-ai replay 2\n"
    "game online 2 4512345\n"
    "start 12:30:00.00\n"
    "r 0 k 0 75 77\n"
    "k 5 32\n"
    "l 40 3\n"
    "l 60 2\n"
    "l 61 1\n"
    "r 61 room ABCDEF 2 0123456789abcdef\n"
    "r 61 resume 1\n"
    "q 150\n"
    "end 300 2 6\n";

TEST(Stream, KeepsALinksLinesInVersionTwo) {
    platform::KeyStream s;
    std::string why;
    ASSERT_TRUE(platform::read_stream(Linked, &s, &why)) << why;
    EXPECT_EQ(s.game.mode, "online");
    // The link's lines are held apart from the player's events: k and q make two events, the four
    // r and l lines around 60 and the two before them make six, and the end line gives both
    // counts, "2 6".
    ASSERT_EQ(s.events.size(), 2u);
    ASSERT_EQ(s.link.size(), 6u);
    EXPECT_EQ(s.link[0].kind, 'r');
    EXPECT_EQ(s.link[0].text, "k 0 75 77");
    EXPECT_EQ(s.link[1].kind, 'l');
    EXPECT_EQ(s.link[1].at, 40);
    EXPECT_EQ(s.link[1].state, 3);
    EXPECT_EQ(s.link[4].text, "room ABCDEF 2 0123456789abcdef");
    // The two lists have to be merged by time again, with lines of one hundredth, such as the
    // three at 61, in their old order.
    EXPECT_EQ(platform::stream_text(s), Linked);

    const auto with = [](const std::string& line, const std::string& from) {
        std::string text = Linked;
        const size_t at = text.find("\n" + from) + 1;
        return text.replace(at, text.find('\n', at) - at, line);
    };
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {with("l 40 4", "l 40"), "line 6: not a state of a link"},
        {with("l 39 3", "l 60"), "line 7: times go backwards"},
        {with("r x room", "r 61 room"), "line 9: not a time in hundredths"},
        {with("r 61 ", "r 61 room"), "line 9: not a line a link gives"},
        {with("r 61 room\tABCDEF", "r 61 room"), "line 9: not a line a link gives"},
        {with("r 61 " + std::string(257, 'x'), "r 61 room"), "line 9: not a line a link gives"},
        {with("end 300 2 7", "end"), "line 12: the end counts other link lines than the replay has"},
        {with("end 300 2", "end"), "line 12: not understood"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the beginning is compared, so a message may go on to say more, but one shorter than
        // expected fails.
        EXPECT_EQ(Refusal(c.text).substr(0, c.why.size()), c.why);
    }
    // Even the longest piece, which lacks nothing but the last line end, has to be refused with a
    // reason.
    for (size_t n = 1; n < Linked.size(); n++) {
        EXPECT_FALSE(Refusal(Linked.substr(0, n)).empty());
    }
}

TEST(Stream, RefusesWhatIsNoStreamOfThisVersion) {
    // The version is judged before the rest: the first line alone gets this message too, not the
    // one for a cut text.
    const std::string other = "made by another version of the game (replay format 3; this one plays formats 1 and 2)";
    // The expected line is where reading stops, so a wrong time is reported at the event that
    // carries it and a wrong count at the end line. The key byte of 1000000000000 is there because
    // it does not fit in 32 bits and must not wrap round into the range.
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {With("brixel-ai replay 3", "brixel-ai"), other},
        {"brixel-ai replay 3\n", other},
        // A link's lines are a version 2 stream's only.
        {With("r 150 here", "q 150"), "line 6: not understood"},
        {"", "empty: not a replay"},
        {"Player 1 - Winner!\nTotal Lines : 23\n", "not a replay"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a replay"},
        {With("brixel-ai replay one", "brixel-ai"), "not a replay"},
        {With("brixel-ai replay 1 extra", "brixel-ai"), "not a replay"},
        {With("Brixel-ai replay 1", "brixel-ai"), "not a replay"},
        {std::string(platform::MaxStreamBytes + 1, 'k'), "too large"},
        {With("k 150 256", "k 150"), "line 7: a key byte out of range (0 to 255)"},
        {With("k 150 -1", "k 150"), "line 7: a key byte out of range (0 to 255)"},
        {With("k 150 1000000000000", "k 150"), "line 7: a key byte out of range (0 to 255)"},
        {With("k 149 32", "k 150"), "line 7: times go backwards"},
        {With("t 149 310", "t 300"), "line 8: times go backwards"},
        {With("t 300 149", "t 300"), "line 8: times go backwards"},
        {With("end 398 7", "end"), "line 11: times go backwards"},
        {With("k 864000001 1", "k 150"), "line 7: not a time in hundredths"},
        {With("k +150 32", "k 150"), "line 7: not a time in hundredths"},
        {With("k 150", "k 150"), "line 7: not understood"},
        {With("k 150 32 1", "k 150"), "line 7: not understood"},
        {With("k  150 32", "k 150"), "line 7: not understood"},
        {With("x 150 32", "k 150"), "line 7: not understood"},
        {With("", "k 150"), "line 7: not understood"},
        {With("end 1200 6", "end"), "line 11: the end counts 6 events, the replay has 7"},
        {With("end 1200", "end"), "line 11: not understood"},
        {Valid + "k 1300 1\n", "line 12: text after the end"},
        {With("start 24:00:00.00", "start"), "line 3: the start should be a clock reading HH:MM:SS.CC"},
        {With("start 12:00:00", "start"), "line 3: the start should be a clock reading HH:MM:SS.CC"},
        {With("k 0 0", "start"), "line 3: the start should be a clock reading HH:MM:SS.CC"},
        {With("game Computer 20", "game"), "line 2: not a game"},
        {With("game computer 20 x", "game"), "line 2: not a game"},
        {With("game computer 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "game"), "line 2: not a game"},
        {With("game", "game"), "line 2: not a game"},
        {With("start 12:00:00.00", "game"), "line 2: the game should be named here"},
    };
    for (const auto& c : cases) {
        // One case is longer than MaxStreamBytes, so the trace shows only its beginning.
        SCOPED_TRACE(c.text.substr(0, 200));
        EXPECT_EQ(Refusal(c.text).substr(0, c.why.size()), c.why);
    }

    // Cut anywhere, it says so.
    for (size_t n = 1; n < Valid.size(); n++) {
        SCOPED_TRACE(Valid.substr(0, n));
        // Compared whole, unlike the cases above. The pieces start at one byte because an empty
        // text has a message of its own.
        EXPECT_EQ(Refusal(Valid.substr(0, n)), "truncated");
    }

    // More events than a replay holds, in fewer bytes than its limit.
    std::string many = "brixel-ai replay 1\ngame alone\nstart 00:00:00.00\n";
    // The loop runs one time past the limit, and the end line below counts the same number, so
    // nothing but the number of events is wrong.
    for (int i = 0; i <= platform::MaxStreamEvents; i++) {
        many += "k 0 1\n";
    }
    many += "end 0 " + std::to_string(platform::MaxStreamEvents + 1) + "\n";
    // Too many bytes are also refused as "too large", so without this check the test could pass on
    // the wrong limit.
    ASSERT_LT(many.size(), static_cast<size_t>(platform::MaxStreamBytes));
    EXPECT_EQ(Refusal(many).substr(0, 9), "too large");
}

TEST(Stream, FilesAreReadOnlyWhenRegularAndSmall) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    {
        // The stream closes at the end of this block, which puts the bytes in the file before it
        // is read below.
        std::ofstream good("good.replay", std::ios::binary);
        good << Valid;
    }
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a reader
    // that did not guard against that would hang the test.
    ASSERT_EQ(mkfifo("pipe.replay", 0600), 0);
    ASSERT_EQ(mkdir("folder.replay", 0700), 0);
    // Larger than a replay may be, without writing it all.
    const int fd = open("huge.replay", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Stretches the empty file to one byte over the limit; the size is what counts, and the bytes
    // never written read as zeros.
    ASSERT_EQ(ftruncate(fd, platform::MaxStreamBytes + 1), 0);
    close(fd);

    platform::KeyStream s;
    std::string why;
    EXPECT_TRUE(platform::read_stream_file("good.replay", &s, &why)) << why;
    // The missing file gives the system's own error text. /dev/zero never comes to an end, so it
    // has to be turned away by its kind and not by reading up to a limit.
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"missing.replay", "No such file or directory"},
        {"pipe.replay", "not a regular file"},
        {"folder.replay", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {"huge.replay", "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(platform::read_stream_file(c.path, &s, &why));
        EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why);
    }
    std::remove("good.replay");
    std::remove("pipe.replay");
    std::remove("huge.replay");
    rmdir("folder.replay");
}

}  // namespace
