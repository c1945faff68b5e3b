// What each screen tells the face besides its pads (padmaps.h): which
// screen it is, the parts of its picture that a small screen shows on
// their own, larger, and what a tap on the picture gives. Each screen says
// so as it starts (the one seam between the shell and these,
// platform::set_screen), so taps give exactly the key bytes the screen
// already understands.
//
//   menu          own: the entries; heading: the title; other: the
//                 demonstration. A tap on an entry moves the highlight to
//                 it, then chooses it (Enter).
//   difficulty    whole; a tap on a listed line types its digit
//   one human     own: the human's area; other: the computer's, if any
//   two humans    whole
//   Game Over     whole
//   results, page whole; a tap goes on (Enter)
//   settings      whole; taps choose nothing
//   online        its forms and waits whole, no taps; its game as one
//                 human's against the friend's
#pragma once

#include <string>

#include "platform/face.h"
#include "player/cplayer.h"

// A tap target over one line of text drawn at (x, y), reaching halfway to
// the lines 50 pixels above and below, from x0 to x1.
platform::PictureTap LineTap(int x0, int x1, int y, const std::string& bytes, const std::string& then = "");

// The menu with entry `choice` highlighted: its entries (the first at y,
// the others 50 pixels apart, all within x0..x1), the title's area and the
// demonstration player's.
void SetScreenMenu(int choice, int count, int x0, int x1, int y, const platform::Area& title, const CPlayer& demo);
void SetScreenDifficulty(const platform::PictureTap* lines, int count);
// computer may be null: a game alone.
void SetScreenOneHuman(const CPlayer& human, const CPlayer* computer);
// A screen with no parts of its own to show or tap (two humans, Game Over,
// the settings, the game online).
void SetScreenOfKind(platform::ScreenKind kind);
// The results, or a page (kind): any tap goes on.
void SetScreenAnyKey(platform::ScreenKind kind);

// A player's area as the screen shows it: its label, field, next piece and
// texts, clear of a neighbour's.
platform::Area PlayerArea(const CPlayer& player);
