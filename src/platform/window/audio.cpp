/*
 * Sound is pulled, not pushed: SDL's audio thread calls fill for samples from the speaker, and
 * play only starts an event in it under the device lock. A device_id of 0 means closed, which
 * makes play and a repeated stop do nothing.
 */
#include "audio.h"

#include <cstdio>

namespace platform {

namespace {

const int WantedRate = 44100;
// About 12 ms at 44100 a second: a lock sounds with the piece.
const int BufferSamples = 512;

}  // namespace

WindowAudio::WindowAudio() : device_id(0), said_why(false) {}

void WindowAudio::start() {
    if (device_id != 0) {
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!said_why) {
            said_why = true;
            std::fprintf(stderr, "brixel-ai: no sound: %s\n", SDL_GetError());
        }
        return;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = WantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = BufferSamples;
    want.callback = fill;
    want.userdata = this;
    SDL_AudioSpec have;
    // Any rate the device likes; SDL converts the rest.
    device_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_id == 0) {
        if (!said_why) {
            said_why = true;
            std::fprintf(stderr, "brixel-ai: no sound: %s\n", SDL_GetError());
        }
        // Undoes the init above; SDL counts them, and stop returns early while device_id is 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // SDL opens a device paused, so no callback reads the speaker yet; have.freq is the rate
    // really got, perhaps 48000.
    speaker.reset(have.freq);
    SDL_PauseAudioDevice(device_id, 0);
}

void WindowAudio::stop() {
    if (device_id == 0) {
        return;
    }
    SDL_CloseAudioDevice(device_id);
    device_id = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void WindowAudio::play(SoundEvent event) {
    if (device_id == 0) {
        return;
    }
    SDL_LockAudioDevice(device_id);
    speaker.start(event);
    SDL_UnlockAudioDevice(device_id);
}

void SDLCALL WindowAudio::fill(void* self, Uint8* stream, int bytes) {
    WindowAudio* audio = static_cast<WindowAudio*>(self);
    // 16-bit mono: 1024 bytes are 512 samples.
    audio->speaker.fill(reinterpret_cast<int16_t*>(stream), bytes / 2);
}

}  // namespace platform
