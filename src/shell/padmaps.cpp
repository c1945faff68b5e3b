/*
 * Builds, for each kind of screen, a table from pad buttons to the key bytes they type, and hands
 * it to the platform through set_pad_maps. Each function fills a fresh local map, so nothing
 * carries over from the screen before. The game maps share PlayerMap, which takes its bytes from
 * the current settings, while the other maps hold fixed bytes.
 */
#include "shell/padmaps.h"

#include <string>

#include "platform/face.h"
#include "platform/settings.h"

using platform::PadMap;

// An arrow key is two bytes, a zero and then a code. The length 2 is needed: built from the
// literal alone, the string would stop at the zero and be empty.
static const std::string Up("\0H", 2), Down("\0P", 2), Left("\0K", 2), Right("\0M", 2);

void UsePadsForMenu() {
    PadMap map;
    map.bytes[platform::PadUp] = Up;
    map.bytes[platform::PadDown] = Down;
    map.bytes[platform::PadA] = "\r";
    map.bytes[platform::PadStart] = "\r";
    map.repeats[platform::PadUp] = map.repeats[platform::PadDown] = true;
    platform::set_pad_maps(&map, nullptr);
}

// Start is given no bytes here and no button is set to repeat, unlike in the menu.
void UsePadsForDifficulty() {
    PadMap map;
    map.bytes[platform::PadLeft] = "1";
    map.bytes[platform::PadDown] = "2";
    map.bytes[platform::PadRight] = "3";
    map.bytes[platform::PadUp] = "4";
    map.bytes[platform::PadA] = "1";
    map.bytes[platform::PadB] = "5";
    map.bytes[platform::PadBack] = "5";
    platform::set_pad_maps(&map, nullptr);
}

// One player's controls: move left, right, down, turn clockwise, turn
// anticlockwise, drop, end the game. They stay the same controls whatever
// keys the player chose, and type those keys.
static PadMap PlayerMap(platform::KeySide side) {
    // The keys are turned into bytes now, so a key changed later reaches the pad only when the map
    // is built and handed over again.
    const int* keys = platform::current_settings().keys[side];
    PadMap map;
    map.bytes[platform::PadLeft] = platform::key_bytes(keys[platform::KeyLeft]);
    map.bytes[platform::PadRight] = platform::key_bytes(keys[platform::KeyRight]);
    map.bytes[platform::PadDown] = platform::key_bytes(keys[platform::KeyDown]);
    map.bytes[platform::PadA] = platform::key_bytes(keys[platform::KeyClockwise]);
    map.bytes[platform::PadB] = platform::key_bytes(keys[platform::KeyAnticlockwise]);
    map.bytes[platform::PadUp] = platform::key_bytes(keys[platform::KeyDrop]);
    map.bytes[platform::PadY] = platform::key_bytes(keys[platform::KeyDrop]);
    map.bytes[platform::PadBack] = platform::key_bytes(keys[platform::KeyEndGame]);
    // Moves repeat while held; a drop or a turn comes once a press.
    map.repeats[platform::PadLeft] = map.repeats[platform::PadRight] = map.repeats[platform::PadDown] = true;
    // Start gets no bytes in this map; this flag alone gives it its use.
    map.start_pauses = true;
    return map;
}

void UsePadsForOneHuman() {
    const PadMap map = PlayerMap(platform::SideAlone);
    platform::set_pad_maps(&map, nullptr);
}

// Both maps go in one call, left player first; the other screens pass null for the second.
void UsePadsForTwoHumans() {
    const PadMap left = PlayerMap(platform::SidePlayer1);
    const PadMap right = PlayerMap(platform::SidePlayer2);
    platform::set_pad_maps(&left, &right);
}

void UsePadsForSettings() {
    PadMap map;
    map.bytes[platform::PadUp] = Up;
    map.bytes[platform::PadDown] = Down;
    map.bytes[platform::PadLeft] = Left;
    map.bytes[platform::PadRight] = Right;
    map.bytes[platform::PadA] = "\r";
    map.bytes[platform::PadStart] = "\r";
    map.bytes[platform::PadB] = "\x1b";
    map.bytes[platform::PadBack] = "\x1b";
    map.repeats[platform::PadUp] = map.repeats[platform::PadDown] = true;
    map.repeats[platform::PadLeft] = map.repeats[platform::PadRight] = true;
    platform::set_pad_maps(&map, nullptr);
}

void UsePadsForNewKey() {
    PadMap map;
    // Going over the whole array covers every button without naming it, so one added to the array
    // is covered too.
    for (std::string& bytes : map.bytes) {
        bytes = "\x1b";
    }
    platform::set_pad_maps(&map, nullptr);
}

void UsePadsForAnyKey() {
    PadMap map;
    for (std::string& bytes : map.bytes) {
        bytes = "\r";
    }
    platform::set_pad_maps(&map, nullptr);
}
