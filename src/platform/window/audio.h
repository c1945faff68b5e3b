// The window's sound: the shared speaker (speaker.h) played through SDL's
// audio, its device open only while sound is on, so that a game without
// sound runs no audio thread.
#pragma once

#include <SDL.h>

#include "platform/speaker.h"

namespace platform {

class WindowAudio {
public:
    WindowAudio();
    ~WindowAudio() { stop(); }
    // Opens the sound device. Without one the game plays on silently,
    // after a line on stderr saying why (once a run).
    void start();
    void stop();
    void play(SoundEvent event);

private:
    static void SDLCALL fill(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_id;
    Speaker speaker;  // the audio thread's, under SDL's device lock
    bool said_why;
};

}  // namespace platform
