// The game's one way of measuring time between two clock readings.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// Hundredths of a second from `from` to `to`: the differences of the fields
// summed in a signed 16-bit integer that wraps. Exact for gaps up to 327.67 s;
// across midnight it comes out 10752 above the true gap. A longer gap (a
// suspended laptop, a stopped program) would wrap negative and hold a step
// back for minutes, so it comes out as the largest count, which is due.
inline int ElapsedHundredths(const platform::time& from, const platform::time& to) {
    const int HundredthsPerDay = 24 * 360000;
    const int sum = (to.ti_hund - from.ti_hund) + 100 * (to.ti_sec - from.ti_sec) + 6000 * (to.ti_min - from.ti_min) +
                    360000 * (to.ti_hour - from.ti_hour);
    const int gap = sum < 0 ? sum + HundredthsPerDay : sum;
    if (gap > INT16_MAX) {
        return INT16_MAX;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
}
