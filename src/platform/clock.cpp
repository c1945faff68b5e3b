#include "clock.h"

#include <sys/time.h>

#include <ctime>

#include "device.h"

namespace platform {

enum { HundredthsPerDay = 24 * 60 * 60 * 100 };

long long local_hundredths_now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + tv.tv_usec / 10000;
}

void gettime(time* reading) {
    Device& dev = device();
    long long now = 0;
    if (dev.own_clock != nullptr) {
        now = dev.own_clock->now;
    } else if (dev.host != nullptr) {
        now = dev.host->clock_hundredths();
    }
    const long long of_day = (now % HundredthsPerDay + HundredthsPerDay) % HundredthsPerDay;
    reading->ti_hund = static_cast<unsigned char>(of_day % 100);
    reading->ti_sec = static_cast<unsigned char>(of_day / 100 % 60);
    reading->ti_min = static_cast<unsigned char>(of_day / 6000 % 60);
    reading->ti_hour = static_cast<unsigned char>(of_day / 360000);
}

void nextdue(const time& reading, int hundredths) {
    Device& dev = device();
    OwnClock* own = dev.own_clock;
    if (dev.host == nullptr && own == nullptr) {
        return;
    }
    // The reading is one of moments ago: the host's clock hundredth that
    // shows it is the one nearest to now.
    const long long now = own != nullptr ? own->now : dev.host->clock_hundredths();
    const long long of_day = (now % HundredthsPerDay + HundredthsPerDay) % HundredthsPerDay;
    const long long shown = ((reading.ti_hour * 60LL + reading.ti_min) * 60 + reading.ti_sec) * 100 + reading.ti_hund;
    long long back = ((of_day - shown) % HundredthsPerDay + HundredthsPerDay) % HundredthsPerDay;
    if (back > HundredthsPerDay / 2) {
        back -= HundredthsPerDay;
    }
    const long long due = now - back + hundredths;
    if (own != nullptr) {
        if (!own->due_set || due < own->due) {
            own->due = due;
            own->due_set = true;
        }
        return;
    }
    if (!dev.due_set || due < dev.due) {
        dev.due = due;
        dev.due_set = true;
    }
}

void enter_own_clock(OwnClock* clock) {
    Device& dev = device();
    dev.own_clock = clock;
    dev.random_outside = dev.random_state;
}

void leave_own_clock() {
    Device& dev = device();
    if (dev.own_clock != nullptr) {
        dev.own_clock = nullptr;
        dev.random_state = dev.random_outside;
    }
}

long long clock_now() {
    Device& dev = device();
    return dev.host != nullptr ? dev.host->clock_hundredths() : local_hundredths_now();
}

void delay(unsigned milliseconds) {
    Device& dev = device();
    if (dev.host != nullptr) {
        dev.host->pause(milliseconds);
    }
}

// The game reseeds from the clock's hundredths before every deal and deals
// from the first number, so nearby seeds must not deal alike: the seed is
// mixed before the classic portable linear congruential steps. The same
// numbers on every machine for the same seed.
void srand(unsigned seed) {
    uint32_t h = seed;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    device().random_state = h;
}

int rand() {
    uint32_t& state = device().random_state;
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & RAND_LIMIT);
}

void randomize() { srand(static_cast<unsigned>(std::time(nullptr)) & 0xFFFFu); }

}  // namespace platform
