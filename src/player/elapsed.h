// The game's one way of measuring time between two clock readings, and of
// telling the platform when a step timed by it falls due.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"

// Hundredths of a second from `from` to `to`: the differences of the fields
// summed in a signed 16-bit integer that wraps. Exact for gaps up to 327.67 s;
// across midnight it comes out 10752 above the true gap. A longer gap (a
// suspended laptop, a paused game) would wrap round to any count, small ones
// included, and hold a step back for up to its interval again, so every gap
// of 327.68 s or more, the true one as the readings give it before the wrap,
// comes out as the largest count, which is due; so does a count that wraps
// negative, from about 220 s across midnight.
inline int ElapsedHundredths(const platform::time& from, const platform::time& to) {
    const int HundredthsPerDay = 24 * 360000;
    const int sum = (to.ti_hund - from.ti_hund) + 100 * (to.ti_sec - from.ti_sec) + 6000 * (to.ti_min - from.ti_min) +
                    360000 * (to.ti_hour - from.ti_hour);
    // The clock never runs backwards: a reading earlier in the day is from
    // the day after.
    const int gap = sum >= 0 ? sum : sum + HundredthsPerDay;
    if (gap > INT16_MAX) {
        return INT16_MAX;
    }
    const int16_t count = static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
    return count < 0 ? INT16_MAX : count;
}

// Hundredths after the reading `now` until a step timed from `from` every
// `interval` hundredths is due by the rule above; at least 1, since a step
// due at `now` was made at `now`. At midnight the count leaps past every
// interval, so the step is due then at the latest.
inline int HundredthsUntilDue(const platform::time& from, const platform::time& now, int interval) {
    const int HundredthsPerDay = 24 * 360000;
    const int of_day = ((now.ti_hour * 60 + now.ti_min) * 60 + now.ti_sec) * 100 + now.ti_hund;
    const int elapsed = ElapsedHundredths(from, now);
    const int until = elapsed >= interval ? 0 : interval - elapsed;
    return std::max(1, std::min(until, HundredthsPerDay - of_day));
}

// Tells the platform when that step falls due: `now` is the reading the step
// was checked against, or `from` itself when the step was just made.
inline void AnnounceDue(const platform::time& from, const platform::time& now, int interval) {
    platform::nextdue(now, HundredthsUntilDue(from, now, interval));
}
