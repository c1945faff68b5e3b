// The window's own key repeat: every held key repeats on its own.
#include <gtest/gtest.h>

#include <string>

#include "platform/device.h"
#include "platform/key_repeat.h"

namespace {

using platform::KeyRepeat;

std::string Drain() {
    std::string out;
    for (int b = platform::device().keys.pop(); b >= 0; b = platform::device().keys.pop())
        out += static_cast<char>(b);
    return out;
}

// Runs the repeat from from_ms to to_ms in 1 ms steps, as the window's waits
// would, and returns what it queued.
std::string Advance(KeyRepeat* r, int from_ms, int to_ms) {
    for (int ms = from_ms; ms <= to_ms; ms++)
        r->emit_due(ms * 1000LL);
    return Drain();
}

TEST(KeyRepeat, EveryHeldKeyRepeatsOnItsOwnAfterTheDelayAtTheRate) {
    platform::reset_device();
    KeyRepeat r;
    r.set_timing(250, 40);
    r.press(1, "a", 0);
    EXPECT_EQ(Advance(&r, 0, 249), "");
    EXPECT_EQ(Advance(&r, 250, 250), "a");
    EXPECT_EQ(Advance(&r, 251, 289), "");
    // The right player's Left arrow, pressed while a is held, repeats too
    // and does not stop a.
    r.press(2, std::string("\0K", 2), 280000);
    EXPECT_EQ(Advance(&r, 290, 290), "a");
    EXPECT_EQ(Advance(&r, 291, 529), "aaaaa");
    EXPECT_EQ(Advance(&r, 530, 530), std::string("a\0K", 3));  // both due: each key's bytes together
    r.release(1);
    EXPECT_EQ(Advance(&r, 531, 610), std::string("\0K\0K", 4));
    r.release(2);
    EXPECT_EQ(Advance(&r, 631, 2000), "");
    EXPECT_EQ(r.next_due_us(), -1);
}

TEST(KeyRepeat, TextArrivesAfterItsKeyAndNoBurstAfterAStall) {
    platform::reset_device();
    KeyRepeat r;
    r.set_timing(0, 0);  // the platform could not tell: 250 ms, 30 a second
    r.press(7, "", 0);
    EXPECT_EQ(r.next_due_us(), -1);  // nothing to repeat yet (a modifier, or text still to come)
    r.add_bytes(7, "x");
    EXPECT_EQ(r.next_due_us(), 250000);
    EXPECT_EQ(Advance(&r, 0, 250), "x");
    r.emit_due(5000000);  // the program was busy for seconds
    EXPECT_EQ(Drain(), "x");
    EXPECT_EQ(r.next_due_us(), 5000000 + 1000000 / 30);
    r.press(7, "x", 5000100);  // pressed again: the delay starts over
    EXPECT_EQ(r.next_due_us(), 5250100);
    r.release_all();
    EXPECT_EQ(r.next_due_us(), -1);
}

}  // namespace
