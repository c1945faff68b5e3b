// A game's stream: what a game loop met that decides the game, so that the
// game can be played again exactly, here or on another machine.
//
// A game is decided by the key bytes its loop reads and the clock it reads
// on each pass (deals reseed from the hundredths, gravity and the computer
// follow the clock). While a game runs the clock stands still within a pass
// (replay.h), so a pass is known by its clock reading and whether it read a
// key. A pass without a key comes when the clock reaches the moment the pass
// before said was due (kbhit): the replay makes those passes itself, and the
// stream holds only what it cannot foresee:
//
//   k AT BYTE  the key byte read at AT. It is read at the first pass from
//              the previous event on that was due at AT or later (it ended
//              that pass's wait early); further bytes read at the same AT
//              follow one per pass.
//   q AT       a pass at AT that read no key, put before a key read at the
//              same AT, which the rule above would otherwise read in it.
//   t DUE AT   the pass due at DUE came at AT instead (the machine was late,
//              or the face woke early); a key after it at AT is read in it.
//
// AT and DUE are hundredths of a second since the game's start; they never
// go back. A game played against a friend on another machine also reads
// its link to the room server (link.h) in its passes; what the link gave it
// is kept too, each in the pass that read it:
//
//   r AT LINE  a line of a frame the pass at AT received (the message, as
//              it came, without its end)
//   l AT STATE the link's state (link.h's LinkState, 0 to 3) as the pass at
//              AT found it changed
//
// Those times never go back either, and a link line stands after the
// events the game had read when it found it. The text of a stream, one line
// each:
//
//   brixel-ai replay 1         (2 for a stream with its link's lines)
//   game MODE [NUMBER]...      the game, as the shell names it
//   start HH:MM:SS.CC          the clock at the game's start
//   ...events and link lines, in the order the game met them...
//   end AT EVENTS [LINES]      the clock at the game's last pass; the count
//                              of events (and, in version 2, of link
//                              lines), so a cut file shows
#pragma once

#include <string>
#include <vector>

namespace platform {

enum {
    StreamVersion = 1,
    // A stream with its link's lines; version 1 is still read.
    LinkStreamVersion = 2,
    // A link line's message, as net/protocol.h bounds it.
    MaxLinkLineBytes = 256,
    // A file, or a game kept, stays below these.
    MaxStreamBytes = 16 * 1024 * 1024,
    MaxStreamEvents = 600000,
    // 100 days, in hundredths.
    MaxStreamHundredths = 864000000,
    // A game against a friend on keys of the players' own: 13 keys.
    MaxGameValues = 16,
};

struct StreamEvent {
    enum Kind { Key = 'k', Quiet = 'q', Late = 't' };
    char kind;
    int at;
    int due;   // Late only
    int byte;  // Key only
};

// Which game a stream belongs to: the shell's name for its mode ([a-z],
// at most 16 letters) and the numbers it needs to start it the same way.
struct StreamGame {
    std::string mode;
    std::vector<int> values;
};

struct LinkLine {
    enum Kind { Received = 'r', State = 'l' };
    char kind;
    int at;
    int state;         // State only
    std::string text;  // Received only
    // How many of the stream's events the game had read by then: a link
    // line stands after them in the text.
    int after;
};

struct KeyStream {
    StreamGame game;
    int start;  // hundredths since midnight, 0 to 8639999
    std::vector<StreamEvent> events;
    std::vector<LinkLine> link = std::vector<LinkLine>();
    int end;
};

std::string stream_text(const KeyStream& stream);

// Reads the text of a whole stream. Refuses, with the reason in *why, a
// text of another version, one that is truncated, too large, not a stream,
// or has a line that is not understood, a byte out of range or times going
// backwards; *stream is then unchanged.
bool read_stream(const std::string& text, KeyStream* stream, std::string* why);

// The same from a file, which must be a regular file no larger than
// MaxStreamBytes: a pipe or a device is not waited for.
bool read_stream_file(const std::string& path, KeyStream* stream, std::string* why);

}  // namespace platform
