/*
 * A tap queues its target's first bytes at once and parks any second ones in waiting until
 * emit_due, given the same clock, queues or drops them.
 */
#include "taps.h"

#include "device.h"

namespace platform {

static void queue_bytes(const std::string& bytes) {
    for (char c : bytes) {
        // Where char is signed, a byte above 127 would otherwise turn negative.
        device().keys.push(static_cast<unsigned char>(c));
    }
}

void PictureTaps::tap(int x, int y, Pause* halt, long long now_us) {
    // The pause is asked first, so even a tap off the picture reaches it.
    if (halt->take(PauseTap) || due_us >= 0 || x < 0 || y < 0) {
        return;
    }
    // Edges are inclusive; where targets overlap, the first listed wins.
    for (const PictureTap& t : device().screen_parts.taps) {
        if (x >= t.area.x0 && x <= t.area.x1 && y >= t.area.y0 && y <= t.area.y1) {
            queue_bytes(t.bytes);
            if (!t.then.empty()) {
                waiting = t.then;
                // A tap at 1000000 falls due at 1150000.
                due_us = now_us + ThenDelayMs * 1000LL;
            }
            return;
        }
    }
}

void PictureTaps::emit_due(const Pause& halt, long long now_us) {
    if (due_us < 0) {
        return;
    }
    if (halt.active()) {
        due_us = -1;
        waiting.clear();
        return;
    }
    if (now_us >= due_us) {
        queue_bytes(waiting);
        due_us = -1;
        waiting.clear();
    }
}

}  // namespace platform
