// Signals that end the program unless it says otherwise, for code that must
// finish something first: put a terminal back, or complete an append.
#pragma once

namespace platform {

// True for every signal whose default action ends the program (real-time
// signals included), false for those that stop, continue, are ignored by
// default, or cannot be caught.
bool ends_program_by_default(int sig);

// True for the signals a fault of the program's own raises (a bad address,
// an illegal instruction, abort()): these cannot wait.
bool is_fault_signal(int sig);

// While an object lives, a signal from outside that would end the program
// is held back (across every thread), and delivered once it is destroyed.
// Signals with a handler of their own, and ignored ones, are left alone;
// a file-size limit makes writes fail instead of ending the program.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    // The signal held back so far, or 0.
    int arrived() const;

private:
    EndingSignalsHeld(const EndingSignalsHeld&);
    EndingSignalsHeld& operator=(const EndingSignalsHeld&);
};

}  // namespace platform
