#include "shell/demo.h"

#include "ai/ai.h"
#include "platform/sound.h"
#include "player/elapsed.h"

void CDemoGame::TakeReferenceTime() { platform::gettime(&lasttime); }

void CDemoGame::Start() {
    killtime.emplace(319, 50);
    stillalive = 1;
}

void CDemoGame::Turn() {
    platform::time curtime;
    platform::gettime(&curtime);
    const int curdif = ElapsedHundredths(lasttime, curtime);
    // Its pieces lock and its rows clear in silence (sound.h).
    platform::hush_sound(true);
    // One step at most however long the pass took, timed from this step:
    // steps never come in bursts.
    if (curdif >= difference) {
        lasttime = curtime;
        stillalive = static_cast<int16_t>(killtime->UpdField(AI(*killtime)));
    }
    AnnounceDue(lasttime, curtime, difference);
    if (stillalive) {
        stillalive = static_cast<int16_t>(killtime->UpdField());
    }
    // The menu stays: a game that is over starts again in place at once.
    if (!stillalive) {
        killtime->Reset();
        killtime->InitData();
        stillalive = 1;
    }
    platform::hush_sound(false);
}

void CDemoGame::End() { killtime.reset(); }
