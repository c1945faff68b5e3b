// What the page's canvas shows: the frame buffer scaled by the platform's
// picture policy (picture_scale.h), as the window scales it, to the size the
// page gives in device pixels, kept as the RGBA bytes a canvas takes. The
// notes over the picture (notes.h) are painted over it here, as the window
// paints them, never into the game's frame buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/notes.h"
#include "platform/picture_scale.h"

namespace platform {

class WebPicture {
public:
    WebPicture();
    // Lays the picture out on a stage of width x height device pixels, with
    // ratio device pixels a CSS pixel, and hands it to the page, painted
    // whole.
    void fit(int width, int height, int ratio);
    // Paints the screen pixels of area afresh and tells the page.
    void show(const Area& area);
    // The notes to show from now on; a change repaints the whole picture.
    void set_notes(const NoteState& state);

private:
    struct Note {
        NoteBox box;  // relative to the picture's top-left
        std::vector<uint32_t> art;
    };
    void paint(int wx0, int wy0, int wx1, int wy1);
    void lay_out_notes_now();
    void paint_notes(int wx0, int wy0, int wx1, int wy1);

    PictureScale scale;
    std::vector<uint32_t> rgba;
    int stage_w, stage_h;
    int note_size;  // the least size of the notes' letters (notes.h)
    NoteState notes;
    std::vector<Note> note_art;
};

}  // namespace platform
