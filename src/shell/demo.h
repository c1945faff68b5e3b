// The demonstration game the computer plays beside the main menu. It lives
// for one call of menu().
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "player/cplayer.h"

class CDemoGame {
public:
    // Before the title is drawn: the reference time of the computer's steps.
    void TakeReferenceTime();
    // After the title: the demonstration player draws its area.
    void Start();
    // Once at the end of every menu pass that does not return.
    void Turn();
    // When the menu returns, after it has cleared the screen.
    void End();

    // The demonstration player, between Start and End.
    const CPlayer& Player() const { return *killtime; }

private:
    // Built by Start, since building a player draws it.
    std::optional<CPlayer> killtime;
    platform::time lasttime = {};
    // Hundredths of a second between two steps of the computer.
    int16_t difference = 15;
    int16_t stillalive = 0;
};
