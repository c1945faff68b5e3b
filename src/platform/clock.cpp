#include "clock.h"

#include <ctime>

#include "device.h"

namespace platform {

enum { HundredthsPerDay = 24 * 60 * 60 * 100 };

void gettime(time* reading) {
    Device& dev = device();
    long long now = 0;
    if (dev.host != nullptr) {
        now = dev.host->clock_hundredths();
    }
    const long long of_day = (now % HundredthsPerDay + HundredthsPerDay) % HundredthsPerDay;
    reading->ti_hund = static_cast<unsigned char>(of_day % 100);
    reading->ti_sec = static_cast<unsigned char>(of_day / 100 % 60);
    reading->ti_min = static_cast<unsigned char>(of_day / 6000 % 60);
    reading->ti_hour = static_cast<unsigned char>(of_day / 360000);
}

void delay(unsigned milliseconds) {
    Device& dev = device();
    if (dev.host != nullptr) {
        dev.host->pause(milliseconds);
    }
}

// The classic portable linear congruential generator: the same numbers on
// every machine for the same seed.
void srand(unsigned seed) { device().random_state = seed; }

int rand() {
    uint32_t& state = device().random_state;
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & RAND_LIMIT);
}

void randomize() { srand(static_cast<unsigned>(std::time(nullptr)) & 0xFFFFu); }

}  // namespace platform
