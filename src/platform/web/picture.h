// What the page's canvases show: the frame buffer scaled by the platform's
// picture policy (picture_scale.h), as the window scales it, to the sizes
// the page gives in device pixels, kept as the RGBA bytes a canvas takes.
// One view shows the whole picture, as the window does; on a small screen
// the page may show parts of it instead, each a view of its own scaled by
// the same rule (the player's own area large, the other's smaller). The
// notes over the picture (notes.h) are painted over the first view here,
// as the window paints them, never into the game's frame buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/notes.h"
#include "platform/picture_scale.h"

namespace platform {

class WebPicture {
public:
    enum { MaxViews = 3 };

    WebPicture();
    // How many views the page shows from now on (1 to MaxViews).
    void use_views(int count);
    // Lays view out on width x height device pixels, with ratio device
    // pixels a CSS pixel, and hands it to the page, painted whole: the whole
    // picture centred on that stage when part is empty, else part filling
    // it.
    void fit(int view, const Area& part, int width, int height, int ratio);
    // Paints the screen pixels of area afresh in every view that shows any
    // of them, and tells the page.
    void show(const Area& area);
    // The notes to show from now on; a change repaints the first view.
    void set_notes(const NoteState& state);

private:
    struct Note {
        NoteBox box;  // relative to the view's top-left
        std::vector<uint32_t> art;
    };
    struct View {
        PictureScale scale;
        std::vector<uint32_t> rgba;
        int stage_w = 0, stage_h = 0;
        bool whole = true;
    };
    void paint(int view, int wx0, int wy0, int wx1, int wy1);
    void lay_out_notes_now();
    void paint_notes(int wx0, int wy0, int wx1, int wy1);

    View views[MaxViews];
    int view_count;
    int note_size;  // the least size of the notes' letters (notes.h)
    NoteState notes;
    std::vector<Note> note_art;
};

}  // namespace platform
