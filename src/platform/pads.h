// Game pads as sources of key bytes: the face reports pads coming and going
// and their controls going down and up; the bytes come from the maps the
// shell set (face.h) and repeat while held, like keys.
//
// Pads also pause. Where the map says so (the games), Start gives no bytes
// but starts the face's Pause, as the Pause key does. While it is active,
// pads type nothing: a button going down ends the pause and is dropped, a
// stick is only followed (pause.h).
#pragma once

#include <vector>

#include "face.h"
#include "key_repeat.h"
#include "pause.h"

namespace platform {

class PadPlayers {
public:
    // pause is the face's, or null for a face that never pauses.
    explicit PadPlayers(KeyRepeat* repeat, Pause* pause = nullptr);

    // Each pad takes the first free place as it comes: the first place
    // plays the left side of a two-sided map, the second the right. A pad
    // that goes frees its place and the others keep theirs, so a player
    // whose pad is plugged in again is back on their own side. Ids are the
    // face's own. A pad given a place (an on-screen set of controls drawn
    // for one side) always plays that place and takes none from the others.
    void connected(int pad, int fixed_place = -1);
    void removed(int pad);
    void clear();
    int count() const { return static_cast<int>(pads.size()); }

    // A control went down or up; d-pad and stick directions are reported
    // separately (stick true) and a direction is held while either holds it.
    void control(int pad, PadControl c, bool down, long long now_us, bool stick = false);
    // A stick axis moved, from -32768 to 32767: past a press line the
    // direction goes down, inside a release line it lets go, and in between
    // it stays as it was, so a stick resting near the line does not chatter.
    void stick(int pad, PadControl minus, PadControl plus, int value, long long now_us);

    // Called as the face waits: once the shell set new maps, held controls
    // give nothing more until pressed again (they would repeat the last
    // screen's bytes).
    void follow_maps();

private:
    struct Pad {
        int id;
        int place;
        bool fixed;
        bool held[PadControlCount];
        bool dpad[4];
        bool stick[4];
    };
    Pad* find(int pad);
    const PadMap* map_for(int place) const;
    static int source(int pad, PadControl c) { return 0x10000 + pad * PadControlCount + c; }

    KeyRepeat* repeat;
    Pause* pause;
    std::vector<Pad> pads;
    int generation;
};

}  // namespace platform
