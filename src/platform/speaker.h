// The tunes of the sound events and the one-voice speaker every face plays
// them on: square waves at a fixed loudness, one note at a time, as a PC
// speaker beeps. Faces pull samples from a Speaker at their device's rate.
#pragma once

#include <cstdint>

#include "sound.h"

namespace platform {

// One note: a square wave of hz (0: a rest) held for ms.
struct Note {
    int hz;
    int ms;
};

struct Tune {
    const Note* notes;
    int count;
};

Tune tune_of(SoundEvent event);

// The height of every square wave, in 16-bit samples: loud enough to hear
// over a game, well below full scale.
enum { SpeakerAmplitude = 4096 };

// One voice, so a new tune has to share it: a lock is cut short by any
// tune, and itself plays only when nothing but a lock is playing; other
// tunes wait for the one playing (a level reached follows the rows that
// reached it), except Game Over, which cuts everything short.
class Speaker {
public:
    explicit Speaker(int rate = 44100);
    // Silence, at this many samples a second.
    void reset(int rate);
    int rate() const { return samples_per_second; }

    void start(SoundEvent event);
    // The next count samples; silence once nothing is left to play.
    void fill(int16_t* out, int count);
    // Moves on count samples as fill would, giving none.
    void skip(int count);
    bool playing() const { return queued > 0; }
    // Samples until silence, the waiting tunes included.
    long long samples_left() const;

private:
    enum { MaxQueued = 4 };
    void play_now(SoundEvent event);
    void begin_note();
    void next_note();
    void settle();
    int note_samples(const Note& n) const;
    const Note& note() const;

    int samples_per_second;
    SoundEvent queue[MaxQueued];  // queue[0] is playing
    int queued;
    int note_index;
    int note_left;   // samples of the current note still to come
    uint32_t phase;  // of the square wave: high in the first half turn
    uint32_t step;   // phase added per sample
};

}  // namespace platform
