/*
 * Keeps a list of held sources, each with its own bytes and next due time, and queues those bytes
 * again whenever emit_due is called late enough. It has no clock of its own: callers pass the time
 * in and can ask next_due_us how long they may sleep.
 */
#include "key_repeat.h"

#include "device.h"

namespace platform {

KeyRepeat::KeyRepeat() : delay_us(DefaultDelayMs * 1000LL), interval_us(1000000LL / DefaultPerSecond) {}

void KeyRepeat::set_timing(int delay_ms, int interval_ms) {
    delay_us = delay_ms > 0 ? delay_ms * 1000LL : DefaultDelayMs * 1000LL;
    interval_us = interval_ms > 0 ? interval_ms * 1000LL : 1000000LL / DefaultPerSecond;
}

void KeyRepeat::press(int source, const std::string& bytes, long long now_us) {
    // Keeps one entry per source, which release relies on when it stops at the first match.
    release(source);
    Held h;
    h.source = source;
    h.bytes = bytes;
    h.due_us = now_us + delay_us;
    held.push_back(h);
}

void KeyRepeat::add_bytes(int source, const std::string& bytes) {
    for (Held& h : held) {
        if (h.source == source) {
            h.bytes += bytes;
        }
    }
}

void KeyRepeat::release(int source) {
    for (size_t i = 0; i < held.size(); i++) {
        if (held[i].source == source) {
            held.erase(held.begin() + static_cast<long>(i));
            return;
        }
    }
}

void KeyRepeat::release_all() { held.clear(); }

long long KeyRepeat::next_due_us() const {
    long long next = -1;
    for (const Held& h : held) {
        if (!h.bytes.empty() && (next < 0 || h.due_us < next)) {
            next = h.due_us;
        }
    }
    return next;
}

void KeyRepeat::emit_due(long long now_us) {
    for (Held& h : held) {
        if (h.bytes.empty() || now_us < h.due_us) {
            continue;
        }
        for (char c : h.bytes) {
            device().keys.push(static_cast<unsigned char>(c));
        }
        h.due_us += interval_us;
        // With an interval of 33333, a repeat due at 250000 but emitted at 400000 would next be
        // due at 283333, already past; it is put at 433333 instead.
        if (h.due_us <= now_us) {
            h.due_us = now_us + interval_us;
        }
    }
}

}  // namespace platform
