/*
 * Passes sound events and changes of the sound setting on to the host, as the flags in
 * device().sound allow, and only while graphics are open.
 */
#include "sound.h"

#include "device.h"

namespace platform {

void sound(SoundEvent event) {
    Device& dev = device();
    if (dev.sound.hushed || !dev.graphics_open || dev.host == nullptr) {
        return;
    }
    if (dev.sound.own) {
        dev.host->feel_sound(event);
    }
    if (dev.sound.on) {
        dev.host->play_sound(event);
    }
}

void set_sound(bool on) {
    Device& dev = device();
    if (dev.sound.on == on) {
        return;
    }
    // Set before the host is told, so that sound_on() already gives the new value.
    dev.sound.on = on;
    if (dev.graphics_open && dev.host != nullptr) {
        dev.host->sound_changed();
    }
}

bool sound_on() { return device().sound.on; }

void hush_sound(bool hushed) { device().sound.hushed = hushed; }

void own_sounds(bool own) { device().sound.own = own; }

}  // namespace platform
