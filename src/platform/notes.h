// How the notes over the picture (pause.h) look in a window of any size:
// letters of the game's own font on black in a thin frame of their colour,
// white for the pause, yellow for Caps Lock and a locked results log, light
// green for a best beaten, light cyan for the game online; the pause note in
// the middle of the picture, the online one below it, the Caps Lock note
// along its top, the log's and the results' along its bottom, above
// everything the game's screens draw. Letters grow with the picture in whole
// steps (twice at 1280 x 960) and never shrink below the font's 8 x 8, and a
// note too wide for the picture wraps at spaces, so notes stay legible at
// every size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pause.h"
#include "picture_scale.h"

namespace platform {

struct NoteBox {
    int x, y, w, h;  // in window pixels
    int size;        // each pixel of the font is size x size window pixels
    int colour;      // palette index of the letters
    std::vector<std::string> lines;
};

// The boxes of the notes of this state over the picture laid out in
// picture (already fitted to the window), the top one first. A face whose
// pixels are small (a page on a dense screen) asks for letters of at least
// least_size pixels a font pixel, as far as forty letters still fit across.
std::vector<NoteBox> lay_out_notes(const NoteState& state, const PictureScale& picture, int least_size = 1);

// Paints a whole box into 32-bit pixels whose top-left is the box's own
// top-left, `pitch` bytes a row, in the format of PictureScale::paint.
void paint_note(const NoteBox& box, const PictureScale::Format& format, uint8_t* pixels, int pitch);

}  // namespace platform
