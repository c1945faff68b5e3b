#include "speaker.h"

namespace platform {

namespace {

// Notes of the equal-tempered scale, rounded to whole hertz as a PC
// speaker's timer divisor would give them.
enum {
    G3 = 196,
    C4 = 262,
    E4 = 330,
    F4 = 349,
    Fs4 = 370,
    G4 = 392,
    C5 = 523,
    E5 = 659,
    G5 = 784,
    C6 = 1047,
    E6 = 1319,
    G6 = 1568,
};

// A short low knock, barely a note.
const Note Lock[] = {{G4, 12}, {G3, 28}};
// Rising notes, one more for each row, the last one held.
const Note Rows1[] = {{C5, 50}, {E5, 110}};
const Note Rows2[] = {{C5, 45}, {E5, 45}, {G5, 120}};
const Note Rows3[] = {{C5, 40}, {E5, 40}, {G5, 40}, {C6, 140}};
const Note Rows4[] = {{C5, 40}, {E5, 40}, {G5, 40}, {C6, 40}, {E6, 40}, {0, 20}, {E6, 40}, {G6, 200}};
const Note Level[] = {{C4, 70}, {E4, 70}, {G4, 70}, {C5, 70}, {0, 40}, {G4, 70}, {C5, 250}};
// Falling, slowly, and over before the two seconds "Game Over" shows.
const Note GameOver[] = {{G4, 200}, {0, 50}, {Fs4, 200}, {0, 50}, {F4, 200}, {0, 50}, {E4, 450}};

#define TUNE(notes) \
    { notes, static_cast<int>(sizeof(notes) / sizeof(notes[0])) }
// In the order of SoundEvent.
const Tune Tunes[SoundEventCount] = {
    TUNE(Lock), TUNE(Rows1), TUNE(Rows2), TUNE(Rows3), TUNE(Rows4), TUNE(Level), TUNE(GameOver),
};
#undef TUNE

}  // namespace

SoundEvent rows_sound(int rows) {
    if (rows <= 1) {
        return SoundRows1;
    }
    if (rows == 2) {
        return SoundRows2;
    }
    return rows == 3 ? SoundRows3 : SoundRows4;
}

Tune tune_of(SoundEvent event) { return Tunes[event >= 0 && event < SoundEventCount ? event : SoundGameOver]; }

Speaker::Speaker(int rate) { reset(rate); }

void Speaker::reset(int rate) {
    samples_per_second = rate > 0 ? rate : 44100;
    queued = 0;
    note_index = 0;
    note_left = 0;
    phase = 0;
    step = 0;
}

void Speaker::start(SoundEvent event) {
    if (event < 0 || event >= SoundEventCount) {
        return;
    }
    const bool lock_or_nothing = queued == 0 || (queued == 1 && queue[0] == SoundLock);
    if (event == SoundLock) {
        if (lock_or_nothing) {
            play_now(event);
        }
        return;
    }
    if (event == SoundGameOver || lock_or_nothing) {
        play_now(event);
        return;
    }
    if (queued < MaxQueued) {
        queue[queued++] = event;
    }
}

// Every tune starts on a rising edge, so that it sounds the same wherever
// it falls.
void Speaker::play_now(SoundEvent event) {
    queue[0] = event;
    queued = 1;
    note_index = 0;
    phase = 0;
    begin_note();
    settle();
}

const Note& Speaker::note() const { return tune_of(queue[0]).notes[note_index]; }

int Speaker::note_samples(const Note& n) const {
    return static_cast<int>(static_cast<long long>(n.ms) * samples_per_second / 1000);
}

// The phase runs on from note to note, as the speaker's would.
void Speaker::begin_note() {
    const Note& n = note();
    note_left = note_samples(n);
    // Rounded, so that a whole number of samples a wave gives exact halves.
    step = static_cast<uint32_t>(((static_cast<unsigned long long>(n.hz) << 32) + samples_per_second / 2) /
                                 static_cast<unsigned long long>(samples_per_second));
}

// A note over moves on to the next, so that a tune that has ended no longer
// counts as playing.
void Speaker::settle() {
    while (queued > 0 && note_left == 0) {
        next_note();
    }
}

void Speaker::next_note() {
    note_index++;
    if (note_index < tune_of(queue[0]).count) {
        begin_note();
        return;
    }
    for (int i = 1; i < queued; i++) {
        queue[i - 1] = queue[i];
    }
    queued--;
    note_index = 0;
    if (queued > 0) {
        phase = 0;
        begin_note();
    }
}

void Speaker::fill(int16_t* out, int count) {
    int i = 0;
    while (i < count) {
        if (queued == 0) {
            out[i++] = 0;
            continue;
        }
        const bool rest = note().hz == 0;
        const int n = note_left < count - i ? note_left : count - i;
        for (int k = 0; k < n; k++) {
            out[i + k] = rest ? 0 : phase < 0x80000000u ? SpeakerAmplitude : -SpeakerAmplitude;
            phase += step;
        }
        i += n;
        note_left -= n;
        settle();
    }
}

void Speaker::skip(int count) {
    while (count > 0 && queued > 0) {
        const int n = note_left < count ? note_left : count;
        phase += step * static_cast<uint32_t>(n);
        note_left -= n;
        count -= n;
        settle();
    }
}

long long Speaker::samples_left() const {
    if (queued == 0) {
        return 0;
    }
    long long left = note_left;
    const Tune playing = tune_of(queue[0]);
    for (int k = note_index + 1; k < playing.count; k++) {
        left += note_samples(playing.notes[k]);
    }
    for (int i = 1; i < queued; i++) {
        const Tune waiting = tune_of(queue[i]);
        for (int k = 0; k < waiting.count; k++) {
            left += note_samples(waiting.notes[k]);
        }
    }
    return left;
}

}  // namespace platform
