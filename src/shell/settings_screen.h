// The settings screen, opened with F2 from the main menu, in the game's own
// look: the keys of every command of both key maps, each chosen by pressing
// the new key (one another command of the same map has is refused, saying
// whose it is), a way back to the first keys, the key repeat's delay and
// rate, sound, and what the face offers besides (the page's vibration, the
// window's fullscreen and size). Every change holds at once and is
// remembered.
//
//   Up, Down        choose a line (and Left, Right a column of keys)
//   Left, Right     change the value of the line
//   Enter, Space    choose a new key; turn on or off; the first keys; leave
//   Escape, q       back to the menu
#pragma once

// Returns with the screen clear.
void SettingsScreen();
