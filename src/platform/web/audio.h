// The page's sound: each tune of the shared speaker (speaker.h) rendered
// whole and handed to Web Audio, which plays it in place of what it was
// playing. The page makes its audio context only when sound is first turned
// on, and suspends it while sound is off.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/speaker.h"

namespace platform {

class WebAudio {
public:
    WebAudio();
    // False when the browser has no Web Audio: the game plays on silently.
    bool start();
    void stop();
    void play(SoundEvent event);

private:
    void catch_up(double now_ms);

    Speaker speaker;
    bool started;
    // The speaker keeps time by the page's clock: it had moved past
    // samples_done samples since timeline_ms.
    double timeline_ms;
    long long samples_done;
    std::vector<int16_t> samples;
    std::vector<float> levels;
};

}  // namespace platform
