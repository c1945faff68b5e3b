// What a player's client and the room server say to each other: the one
// definition of every message, used by the server, the window and the page.
//
// A client speaks WebSocket at /play. Every frame is a text frame of at most
// MaxFrameBytes holding one or more messages; each message is one line ended
// by "\n", at most MaxLineBytes with its end, of printable ASCII words parted
// by single spaces, the first word its name. Numbers are decimal without
// signs. AT and DUE are hundredths of a second since the game's start, from
// 0 to MaxStreamHundredths. Anything else is refused: the server sends
// "error" and closes that connection.
//
// Client to server, the first message, which names the protocol version
// (ProtocolVersion):
//   open 1                        opens a room
//   join 1 CODE                   joins room CODE (CodeLetters letters A-Z;
//                                 lower case is taken as upper)
//   back 1 CODE SEAT TOKEN HAVE   comes back after losing the connection:
//                                 HAVE is how many of the friend's stream
//                                 events (each byte of a k counts one, each
//                                 q and t one) this client holds
// then, once the game has started, the player's stream (stream.h):
//   k AT BYTE [BYTE...]           key bytes read at AT, in passes one after
//                                 the other (at most MaxKeysPerMessage);
//                                 an event at AT says the stream is whole
//                                 through the hundredth before
//   q AT                          a pass at AT that read no key, before a
//                                 key read at the same AT
//   t DUE AT                      the pass due at DUE came at AT
//   a AT                          the stream is whole through AT: no event
//                                 at AT or before is still to come
//   c AT SCORE LINES HASH         the game after its last pass at AT or
//                                 before: score, rows cleared, GameHash (16
//                                 hex digits); implies "a AT"
// A k, q or t at or before a hundredth the stream was said whole through is
// refused; so is a time ahead of the server's clock of the game by more
// than MaxAheadHundredths.
//
// Server to client:
//   room CODE SEAT TOKEN          you are Player SEAT of room CODE (1 opened
//                                 it, 2 joined); TOKEN (TokenDigits hex
//                                 digits) brings you back after a drop
//   start HH:MM:SS.CC             both are in: the game begins as this
//                                 arrives, both games from this clock reading
//   resume HAVE                   after back: the server holds the first
//                                 HAVE of your events; send those after
//                                 them, and where your stream is whole
//                                 through. The friend's events after those
//                                 you hold follow, then an a
//   k, q, t, a                    the friend's stream, as the friend sent it
//   away SECONDS                  the friend's connection was lost; they
//                                 have SECONDS to come back
//   here                          the friend is back
//   over AT WHY                   the game ended for both at AT; WHY is
//                                 "end" (a game over or q in a stream) or
//                                 "gone" (the friend did not come back; AT
//                                 is where their stream stopped)
//   result SEAT OUTCOME LINES SCORE LEVEL PIECES
//                                 one per player after over: the outcome
//                                 (0 loser, 1 winner, 2 tie) and figures of
//                                 the server's own replay of both streams
//   error TEXT...                 why the server closes this connection (or
//                                 the room, when a stream does not give what
//                                 its client reports; both are told)
//
// The networked game. Each player's game is a game of one player with the
// single player's keys, played by the game's own code from that player's
// stream, on one clock for both: the start reading of "start". The design
// runs both fields in one loop on one clock; here each machine runs its
// own field from its keys and the friend's from the friend's stream a
// moment later, so that both, and the server, play the same two games. The
// game ends for both at the first hundredth either game ends (its game
// over, or q), both games played through that hundredth; or, when a friend
// has not come back within ComeBackSeconds, at the hundredth their stream
// stopped. The outcome is then the design's for two players, by score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace net {

enum {
    ProtocolVersion = 1,
    MaxFrameBytes = 1024,
    MaxLineBytes = 256,
    MaxKeysPerMessage = 8,
    CodeLetters = 6,
    TokenDigits = 16,
    ComeBackSeconds = 15,
    // A client's clock may run ahead of the server's by this much.
    MaxAheadHundredths = 1000,
    // A client shows its game (c, which also says the stream is whole)
    // CheckHundredths after it last did, and at once when its game ends or
    // the friend's has; a k says the stream is whole too. A client may say
    // it (a) more often; the server passes each on.
    CheckHundredths = 100,
};

enum MessageKind {
    // Client to server.
    Open,
    Join,
    Back,
    Check,
    // Both ways: a player's stream.
    Key,
    Quiet,
    Late,
    Through,
    // Server to client.
    Room,
    Start,
    Resume,
    Away,
    Here,
    Over,
    Result,
    Error,
};

enum OverReason { OverEnd, OverGone };

// One message; only the fields its kind names are used.
struct Message {
    MessageKind kind;
    int version;
    std::string code;
    int seat;
    std::string token;
    int have;
    int at;
    int due;
    int bytes[MaxKeysPerMessage];
    int byte_count;
    int score;
    int lines;
    uint64_t hash;
    int start;  // hundredths since midnight
    int seconds;
    int reason;  // OverReason
    int outcome;
    int level;
    int pieces;
    std::string text;
};

Message make_message(MessageKind kind);

// The line for a message, its "\n" included.
std::string format_message(const Message& m);

// One line, its "\n" taken off. False, with the reason in *why, for a line
// that is no message of this version.
bool parse_message(const std::string& line, Message* m, std::string* why);

// The lines of a frame, each without its "\n". False, with the reason, for
// a frame too large, empty, with a line too long, a character outside
// printable ASCII, an empty line or a last line without its end.
bool split_frame(const std::string& frame, std::vector<std::string>* lines, std::string* why);

// Which way a message goes.
bool sent_by_client(MessageKind kind);
bool sent_by_server(MessageKind kind);

// A stream's events as messages and back: the bytes of one k each an event.
Message event_message(const platform::StreamEvent& e);
void message_events(const Message& m, std::vector<platform::StreamEvent>* events);
// How many stream events a message carries.
int event_count(const Message& m);

bool valid_code(const std::string& code);
bool valid_token(const std::string& token);
// Upper case for a code typed in lower case.
std::string code_as_typed(const std::string& code);

}  // namespace net
