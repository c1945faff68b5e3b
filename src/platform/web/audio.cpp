#include "audio.h"

#include <emscripten.h>

namespace platform {

namespace {

EM_JS(int, js_audio_start, (), { return brixelAudio.start(); });
EM_JS(void, js_audio_stop, (), { brixelAudio.stop(); });
EM_JS(void, js_audio_play, (const float* levels, int count, int rate),
      { brixelAudio.play(HEAPF32, levels, count, rate); });

}  // namespace

WebAudio::WebAudio() : started(false), timeline_ms(0), samples_done(0) {}

bool WebAudio::start() {
    if (!started) {
        const int rate = js_audio_start();
        if (rate <= 0) {
            return false;
        }
        speaker.reset(rate);
        started = true;
    }
    return true;
}

void WebAudio::stop() {
    if (started) {
        js_audio_stop();
        started = false;
    }
}

// Moves the speaker on to now, as if it had been playing all along.
void WebAudio::catch_up(double now_ms) {
    if (!speaker.playing()) {
        timeline_ms = now_ms;
        samples_done = 0;
        return;
    }
    const long long due = static_cast<long long>((now_ms - timeline_ms) * speaker.rate() / 1000);
    while (samples_done < due && speaker.playing()) {
        const long long left = due - samples_done;
        const int n = left < 1 << 20 ? static_cast<int>(left) : 1 << 20;
        speaker.skip(n);
        samples_done += n;
    }
    if (!speaker.playing()) {
        timeline_ms = now_ms;
        samples_done = 0;
    }
}

// What the speaker has left to play, the new tune in its place, replaces
// what the page was playing.
void WebAudio::play(SoundEvent event) {
    if (!started) {
        return;
    }
    catch_up(emscripten_get_now());
    speaker.start(event);
    Speaker rest = speaker;
    const int count = static_cast<int>(rest.samples_left());
    if (count <= 0) {
        return;
    }
    samples.resize(count);
    levels.resize(count);
    rest.fill(samples.data(), count);
    for (int i = 0; i < count; i++) {
        levels[i] = samples[i] / 32768.0f;
    }
    js_audio_play(levels.data(), count, speaker.rate());
}

}  // namespace platform
