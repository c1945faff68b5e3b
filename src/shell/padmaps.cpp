#include "shell/padmaps.h"

#include <string>

#include "platform/face.h"

using platform::PadMap;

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
// anticlockwise, drop, end the game.
static PadMap PlayerMap(const std::string& left, const std::string& right, const std::string& down,
                        const std::string& clockwise, const std::string& anticlockwise, const std::string& drop) {
    PadMap map;
    map.bytes[platform::PadLeft] = left;
    map.bytes[platform::PadRight] = right;
    map.bytes[platform::PadDown] = down;
    map.bytes[platform::PadA] = clockwise;
    map.bytes[platform::PadB] = anticlockwise;
    map.bytes[platform::PadUp] = drop;
    map.bytes[platform::PadY] = drop;
    map.bytes[platform::PadBack] = "q";
    // Moves repeat while held; a drop or a turn comes once a press.
    map.repeats[platform::PadLeft] = map.repeats[platform::PadRight] = map.repeats[platform::PadDown] = true;
    map.start_pauses = true;
    return map;
}

void UsePadsForOneHuman() {
    const PadMap map = PlayerMap(Left, Right, Down, "x", Up, " ");
    platform::set_pad_maps(&map, nullptr);
}

void UsePadsForTwoHumans() {
    const PadMap left = PlayerMap("a", "d", "s", "1", "w", "x");
    const PadMap right = PlayerMap(Left, Right, Down, "\\", Up, " ");
    platform::set_pad_maps(&left, &right);
}

void UsePadsForAnyKey() {
    PadMap map;
    for (std::string& bytes : map.bytes) {
        bytes = "\r";
    }
    platform::set_pad_maps(&map, nullptr);
}
