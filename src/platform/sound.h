// Sound: short square-wave tunes, as a PC speaker would beep them, for what
// happens in a game. Sound is off until turned on; while it is off nothing
// is opened and nothing plays. A face that finds no sound device plays on
// silently.
#pragma once

namespace platform {

// What happened. Each row count has a tune of its own, longer and higher
// the more rows went at once, so that four rows sound like the feat they
// are.
enum SoundEvent {
    SoundLock,  // a piece comes to rest
    SoundRows1,
    SoundRows2,
    SoundRows3,
    SoundRows4,
    SoundLevel,     // the level went up
    SoundGameOver,  // "Game Over" shows
    SoundEventCount
};

// The tune for clearing `rows` rows at once (1 to 4).
SoundEvent rows_sound(int rows);

// Plays the tune of event now, when sound is on and not hushed.
void sound(SoundEvent event);

// Turns sound on or off; a face opens its sound device only while on.
void set_sound(bool on);
bool sound_on();

// While hushed, events play nothing: the menu's demonstration game plays
// hushed, since a game beside the menu that beeps on its own annoys.
void hush_sound(bool hushed);

// Whether the events that follow are the player's own (as at the start) or
// the computer's. A face that can shake the device (a phone's page) does so
// for the player's own pieces and rows, sound on or off; the computer's
// are heard but not felt, or a fast opponent would buzz without end.
void own_sounds(bool own);

}  // namespace platform
