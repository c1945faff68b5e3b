// Time of day, pauses and the seedable random generator.
//
// These keep their classic names inside a namespace so that they do not
// collide with the C library's time(), rand() and srand().
#pragma once

namespace platform {

// One clock reading, fields in the order of the classic DOS record.
struct time {
    unsigned char ti_min;
    unsigned char ti_hour;
    unsigned char ti_hund;
    unsigned char ti_sec;
};

// Local time of day with hundredths. Never runs backwards while the program
// runs, and wraps at midnight.
void gettime(time* reading);
// The game's next step falls due once the clock shows `reading` plus the
// given hundredths (reading: one taken in the current pass). The next kbhit
// that finds no key waits no longer than that; the earliest of a pass's
// calls counts.
void nextdue(const time& reading, int hundredths);
// The face's clock in hundredths: it never goes back and grows past a day,
// for timing what runs beside the game's own clock (the game online).
long long clock_now();
// Waits the given milliseconds while keeping the window alive; keys pressed
// meanwhile stay waiting.
void delay(unsigned milliseconds);

// A game played beside the one the face shows, on a clock of its own: the
// friend's field played from their stream, or each of the room server's
// games. From enter_own_clock to leave_own_clock gettime shows `now` and
// what the game says falls due is kept here rather than told to the face;
// the face's game's random generator is left as it was.
struct OwnClock {
    long long now;  // hundredths since midnight, growing past a day
    bool due_set;   // cleared by the one who reads it
    long long due;
    // Nobody sees the game (the server plays thousands at once): what it
    // draws meanwhile is not drawn.
    bool unseen;
};
void enter_own_clock(OwnClock* clock);
void leave_own_clock();

enum { RAND_LIMIT = 32767 };
// Seeds from the calendar time.
void randomize();
void srand(unsigned seed);
// 0 to RAND_LIMIT; equal seeds give equal sequences on every machine.
int rand();

}  // namespace platform
