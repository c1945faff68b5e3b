// Taps on the picture, as every face that has them takes them: the pause
// gets a tap first; otherwise the current screen's target under it
// (face.h's set_screen) gives its key bytes, and its second bytes a moment
// later, so that the first show before the second act on them. One tap at
// a time: a tap while a target's second bytes wait gives nothing.
#pragma once

#include <string>

#include "pause.h"

namespace platform {

class PictureTaps {
public:
    // Long enough to see the highlight move, short enough not to wait for.
    enum { ThenDelayMs = 150 };

    PictureTaps() : due_us(-1) {}
    // A tap at picture pixel (x, y); one off the picture (x or y < 0) only
    // ends a pause.
    void tap(int x, int y, Pause* halt, long long now_us);
    // When the waiting bytes fall due (-1: none wait), and queueing them
    // once they have. A pause begun meanwhile drops them.
    long long next_due_us() const { return due_us; }
    void emit_due(const Pause& halt, long long now_us);

private:
    std::string waiting;
    long long due_us;
};

}  // namespace platform
