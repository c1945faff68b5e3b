#include "shell/screens.h"

#include <algorithm>
#include <string>

#include "platform/graphics.h"

using platform::Area;
using platform::PictureTap;
using platform::ScreenParts;

static const std::string Up("\0H", 2), Down("\0P", 2);

PictureTap LineTap(int x0, int x1, int y, const std::string& bytes, const std::string& then) {
    PictureTap tap;
    // The letters are 8 pixels high: halfway to the next line is 25 pixels
    // from their middle.
    tap.area = {x0, y + 4 - 25, x1, y + 4 + 24};
    tap.bytes = bytes;
    tap.then = then;
    return tap;
}

Area PlayerArea(const CPlayer& player) {
    // From just left of the label and the field's outline to the score's
    // fifth digit, which ends where a neighbour's field begins; from the
    // label above the field to just below it.
    Area a = {player.PlayerX + 12, player.PlayerY - 24, player.PlayerX + 327, player.PlayerY + 405};
    a.x1 = std::min(a.x1, getmaxx());
    return a;
}

// The part of a player's area that a game leaves empty: below the next
// piece's box, above the score.
static Area EmptyOfPlayer(const CPlayer& player) {
    return {player.PlayerX + 220, player.PlayerY + 166, player.PlayerX + 327, player.PlayerY + 294};
}

void SetScreenMenu(int choice, int count, int x0, int x1, int y, const Area& title, const CPlayer& demo) {
    ScreenParts s;
    s.kind = platform::ScreenMenu;
    s.heading = title;
    Area d = PlayerArea(demo);
    // The demonstration has no label: its area begins at its field, below
    // the title.
    d.y0 = demo.PlayerY - 2;
    s.other = d;
    for (int i = 0; i < count; i++) {
        std::string moves;
        for (int n = i; n > choice; n--) {
            moves += Down;
        }
        for (int n = i; n < choice; n++) {
            moves += Up;
        }
        s.taps.push_back(LineTap(x0, x1, y + 50 * i, moves, "\r"));
    }
    s.own = {x0, s.taps.front().area.y0, x1, s.taps.back().area.y1};
    platform::set_screen(s);
}

void SetScreenDifficulty(const PictureTap* lines, int count) {
    ScreenParts s;
    s.kind = platform::ScreenDifficulty;
    s.taps.assign(lines, lines + count);
    platform::set_screen(s);
}

void SetScreenOneHuman(const CPlayer& human, const CPlayer* computer) {
    ScreenParts s;
    s.kind = platform::ScreenOnePlayer;
    s.own = PlayerArea(human);
    if (computer != nullptr) {
        s.other = PlayerArea(*computer);
        s.room = EmptyOfPlayer(human);
    }
    platform::set_screen(s);
}

void SetScreenOfKind(platform::ScreenKind kind) {
    ScreenParts s;
    s.kind = kind;
    platform::set_screen(s);
}

void SetScreenAnyKey(platform::ScreenKind kind) {
    ScreenParts s;
    s.kind = kind;
    PictureTap all;
    all.area = {0, 0, getmaxx(), getmaxy()};
    all.bytes = "\r";
    s.taps.push_back(all);
    platform::set_screen(s);
}
