// Key repeat made by the platform itself: every held key and pad direction
// repeats on its own, after the repeat delay and at the repeat rate, so one
// player's held key goes on while the other presses theirs (the desktop's
// repeat only ever repeats the last key pressed).
#pragma once

#include <string>
#include <vector>

namespace platform {

class KeyRepeat {
public:
    enum { DefaultDelayMs = 250, DefaultPerSecond = 30 };

    KeyRepeat();
    void set_timing(int delay_ms, int interval_ms);

    // A source (a key's scancode, a pad's button) went down at now_us and
    // gave these bytes; it repeats them while held.
    void press(int source, const std::string& bytes, long long now_us);
    // More bytes of the same press (a key's text arrives after the key).
    void add_bytes(int source, const std::string& bytes);
    void release(int source);
    void release_all();

    // When the next repeat is due, or -1 when nothing repeats.
    long long next_due_us() const;
    // Queues the bytes of every repeat due by now_us, each source's bytes
    // together. A source that fell far behind (the program was busy or
    // paused) repeats once, not in a burst.
    void emit_due(long long now_us);

private:
    struct Held {
        int source;
        std::string bytes;
        long long due_us;
    };
    std::vector<Held> held;
    long long delay_us;
    long long interval_us;
};

}  // namespace platform
