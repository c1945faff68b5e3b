// Every game's stream (stream.h) is recorded while it runs, and a recorded
// one can be played back in its place: the same passes at the same clock
// readings, so the same pictures and the same results.
//
// From begin_stream to end_stream the clock the game reads stands still
// within a pass: it moves only while the program waits (kbhit, getch,
// delay), so that a pass is one reading. Played back, the game's clock and
// keys come from the stream, paced by the face's clock at the game's own
// speed, except that a wait longer than any in play (the game was paused)
// is cut to two seconds; the player's keys are not the game's then: Space
// holds it as the face's pause does, q leaves the program, the rest do
// nothing.
#pragma once

#include <string>

#include "stream.h"

namespace platform {

// A game begins now. It is recorded, or played back when play_back_next
// armed a stream (whose game is then the one that counts).
void begin_stream(const StreamGame& game);

enum StreamEnd {
    NoStream,    // no game was running
    Recorded,    // *recorded holds the game's stream
    Unrecorded,  // it cannot be played back, for the reason in *why
    PlayedBack,
};
// The game has ended (its last pass is over). A game played back that did
// not end as its stream did ends the program with status 1, saying so.
StreamEnd end_stream(KeyStream* recorded, std::string* why);

// The next game plays this stream back; name is what the player calls it,
// for messages.
void play_back_next(const KeyStream& stream, const std::string& name);

// Where the desktop keeps replays: $XDG_DATA_HOME/brixel-ai/replays, else
// ~/.local/share/brixel-ai/replays; "" when neither can be told.
std::string desktop_replay_folder();

enum { KeptReplays = 100 };
// Keeps the stream as a replay in the face's folder (Host::replay_folder;
// none kept where it has none), written whole under a new name from the
// local date and time, and removes the oldest beyond KeptReplays. On
// failure *error says why; nothing else is touched. *path names the file
// kept, "" when none was. The face then keeps it where it keeps replays of
// its own (Host::persist_replay).
bool keep_replay(const KeyStream& stream, std::string* path, std::string* error);

// Whether a game is running that is being recorded (not played back): one
// that leaving now would lose.
bool recording_game();

// The link to a room server (link.h) as a game in a stream sees it: each
// frame it receives and each change of the link's state is recorded with
// the pass that found it, and played back, the same in the same pass, with
// no network at all (whatever is sent goes nowhere).
bool link_played_back();
bool played_link_frame(std::string* frame);
int played_link_state();
void note_link_frame(const std::string& frame);
void note_link_state(int state);

}  // namespace platform
