#include "sound.h"

#include "device.h"

namespace platform {

void sound(SoundEvent event) {
    Device& dev = device();
    if (!dev.sound.on || dev.sound.hushed || !dev.graphics_open || dev.host == nullptr) {
        return;
    }
    dev.host->play_sound(event);
}

void set_sound(bool on) {
    Device& dev = device();
    if (dev.sound.on == on) {
        return;
    }
    dev.sound.on = on;
    if (dev.graphics_open && dev.host != nullptr) {
        dev.host->sound_changed();
    }
}

bool sound_on() { return device().sound.on; }

void hush_sound(bool hushed) { device().sound.hushed = hushed; }

}  // namespace platform
