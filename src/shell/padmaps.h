// What game pads give on each screen: the pads' share of the key maps. Each
// screen hands its map to the platform as it starts (the one seam between
// the shell and the pads, platform::set_pad_maps), so a pad types exactly
// the key bytes that screen already understands and no key table changes.
//
//   menu          D-pad or left stick up/down: the arrows; A or Start: Enter
//   difficulty    D-pad left, down, right, up: paces 1, 2, 3, 4 (A: 1 too);
//                 B or Back: back to the menu (5)
//   one human     left/right/down (D-pad or stick): move; A: turn
//                 clockwise; B: turn anticlockwise; D-pad up or Y: drop;
//                 Back: end the game; each typing the player's key for it
//                 (at first the arrows, x, the up arrow, Space and q);
//                 Start pauses and resumes play, as the Pause key does
//   two humans    the first pad plays the left player (at first a, d, s,
//                 1, w, x, q), the second the right player (the arrows, \,
//                 Space, q), with the same controls as for one human
//   any key       a page, the results: every button gives Enter
//   settings      D-pad or left stick: the arrows; A or Start: Enter; B or
//                 Back: Escape (back to the menu)
//   new key       every button gives Escape: a key is chosen on the
//                 keyboard, a pad keeps its own controls
#pragma once

void UsePadsForMenu();
void UsePadsForDifficulty();
void UsePadsForOneHuman();
void UsePadsForTwoHumans();
void UsePadsForAnyKey();
void UsePadsForSettings();
void UsePadsForNewKey();
