/*
 * Keeps a scaled RGBA copy of the frame buffer with the notes on top, and tells the page which
 * rectangles changed. The first fit makes that copy; before it, show does nothing and set_notes
 * only stores the state. Painting then goes through paint, in picture pixels with both corners
 * included.
 */
#include "picture.h"

#include <algorithm>

#include "page.h"

namespace platform {

namespace {

// A canvas's bytes are R, G, B, A: little-endian words 0xAABBGGRR.
const PictureScale::Format CanvasFormat = {0, 8, 16, 0xFF000000u};

}  // namespace

WebPicture::WebPicture() : stage_w(0), stage_h(0), note_size(1) {}

// An unchanged stage is not repainted, only handed over again. Sizes below 1 become 1, so the 0 x
// 0 set at construction never matches.
void WebPicture::fit(int width, int height, int ratio) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    ratio = std::max(ratio, 1);
    if (width != stage_w || height != stage_h || ratio != note_size || rgba.empty()) {
        stage_w = width;
        stage_h = height;
        note_size = ratio;
        scale.fit(width, height);
        // This may move the pixels, leaving the page's earlier pointer stale until page_picture
        // below.
        rgba.assign(static_cast<size_t>(scale.width()) * scale.height(), CanvasFormat.opaque);
        lay_out_notes_now();
        paint(0, 0, scale.width() - 1, scale.height() - 1);
    }
    page_picture(rgba.data(), scale.width(), scale.height(), scale.left(), scale.top());
}

void WebPicture::show(const Area& a) {
    if (rgba.empty()) {
        return;
    }
    int wx0, wy0, wx1, wy1;
    scale.shown_area(a.x0, a.y0, a.x1, a.y1, &wx0, &wy0, &wx1, &wy1);
    paint(wx0, wy0, wx1, wy1);
    page_changed(wx0, wy0, wx1, wy1);
}

void WebPicture::set_notes(const NoteState& state) {
    if (state == notes) {
        return;
    }
    // Stored even before there is a picture, since the first fit lays out the notes from it.
    notes = state;
    if (rgba.empty()) {
        return;
    }
    lay_out_notes_now();
    paint(0, 0, scale.width() - 1, scale.height() - 1);
    page_changed(0, 0, scale.width() - 1, scale.height() - 1);
}

void WebPicture::paint(int wx0, int wy0, int wx1, int wy1) {
    scale.paint_picture(device().screen.pixels(), Palette, CanvasFormat, reinterpret_cast<uint8_t*>(rgba.data()),
                        scale.width() * 4, wx0, wy0, wx1, wy1);
    // Must follow the picture, which overwrites any note pixels in the rectangle.
    paint_notes(wx0, wy0, wx1, wy1);
}

// Each note is drawn once into pixels of its own, then copied over the
// picture wherever the picture is painted under it.
void WebPicture::lay_out_notes_now() {
    note_art.clear();
    for (const NoteBox& box : lay_out_notes(notes, scale, note_size)) {
        Note note;
        note.box = box;
        // Boxes are laid out on the stage: x 130 with the picture's left at 100 becomes 30.
        note.box.x -= scale.left();
        note.box.y -= scale.top();
        note.art.resize(static_cast<size_t>(box.w) * box.h);
        paint_note(box, CanvasFormat, reinterpret_cast<uint8_t*>(note.art.data()), box.w * 4);
        note_art.push_back(note);
    }
}

void WebPicture::paint_notes(int wx0, int wy0, int wx1, int wy1) {
    for (const Note& note : note_art) {
        const NoteBox& b = note.box;
        // Clips to the rectangle, the note and the picture. A note at x -5, 20 wide, gives x0 0
        // and x1 14, and copying starts 5 pixels into its row.
        const int x0 = std::max({wx0, b.x, 0}), x1 = std::min({wx1, b.x + b.w - 1, scale.width() - 1});
        const int y0 = std::max({wy0, b.y, 0}), y1 = std::min({wy1, b.y + b.h - 1, scale.height() - 1});
        for (int y = y0; y <= y1 && x0 <= x1; y++) {
            const uint32_t* from = note.art.data() + static_cast<size_t>(y - b.y) * b.w + (x0 - b.x);
            std::copy(from, from + (x1 - x0 + 1), rgba.data() + static_cast<size_t>(y) * scale.width() + x0);
        }
    }
}

}  // namespace platform
