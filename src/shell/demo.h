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

    // A turn in two halves, for the self-play tool that keeps the figures of
    // each game before it starts over. Step makes the computer's step when it
    // is due and the gravity step; it returns 0 once the game is over.
    int Step();
    // A fresh game in place.
    void Restart();
    const CPlayer& Player() const { return *killtime; }

private:
    // Built by Start, since building a player draws it.
    std::optional<CPlayer> killtime;
    platform::time lasttime;
    // Hundredths of a second between two steps of the computer.
    int16_t difference = 15;
    int16_t stillalive = 0;
};
