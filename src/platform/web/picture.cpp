/*
 * Scales changed areas of the frame buffer into one RGBA buffer a view and tells the page which
 * rectangles to show. fit sizes a buffer and hands its pointer over; show and set_notes then
 * repaint inside it. Pixels go in through paint, which puts the notes back over the first view
 * after the picture has covered them. A view not yet fitted has an empty buffer and is passed
 * over.
 */
#include "picture.h"

#include <algorithm>

#include "page.h"

namespace platform {

namespace {

// A canvas's bytes are R, G, B, A: little-endian words 0xAABBGGRR.
const PictureScale::Format CanvasFormat = {0, 8, 16, 0xFF000000u};

bool same_area(const Area& a, const Area& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

}  // namespace

WebPicture::WebPicture() : view_count(1), note_size(1) {}

void WebPicture::use_views(int count) {
    count = std::max(1, std::min(count, static_cast<int>(MaxViews)));
    for (int v = count; v < view_count; v++) {
        // Emptied, the view is laid out afresh by its next fit, even at the size it had before.
        views[v] = View();
    }
    view_count = count;
}

void WebPicture::fit(int view, const Area& part, int width, int height, int ratio) {
    if (view < 0 || view >= view_count) {
        return;
    }
    View& v = views[view];
    width = std::max(width, 1);
    height = std::max(height, 1);
    ratio = std::max(ratio, 1);
    const bool whole = is_empty(part);
    const bool same = v.whole == whole && (whole || same_area(v.scale.part(), part));
    // The ratio counts for view 0 alone, which carries the notes; an empty buffer means a first
    // layout.
    if (!same || width != v.stage_w || height != v.stage_h || (view == 0 && ratio != note_size) || v.rgba.empty()) {
        v.stage_w = width;
        v.stage_h = height;
        v.whole = whole;
        if (whole) {
            v.scale.fit(width, height);
        } else {
            v.scale.fit_part(part, width, height);
        }
        v.rgba.assign(static_cast<size_t>(v.scale.width()) * v.scale.height(), CanvasFormat.opaque);
        if (view == 0) {
            note_size = ratio;
            // Before paint, which copies the notes from note_art.
            lay_out_notes_now();
        }
        paint(view, 0, 0, v.scale.width() - 1, v.scale.height() - 1);
    }
    // Needed after each layout, as assign may have moved the pixels the page points at.
    page_picture(view, v.rgba.data(), v.scale.width(), v.scale.height(), v.scale.left(), v.scale.top());
}

void WebPicture::show(const Area& a) {
    for (int view = 0; view < view_count; view++) {
        const View& v = views[view];
        int wx0, wy0, wx1, wy1;
        if (v.rgba.empty() || !v.scale.shown_part(a, &wx0, &wy0, &wx1, &wy1)) {
            continue;
        }
        paint(view, wx0, wy0, wx1, wy1);
        page_changed(view, wx0, wy0, wx1, wy1);
    }
}

void WebPicture::set_notes(const NoteState& state) {
    if (state == notes) {
        return;
    }
    notes = state;
    const View& v = views[0];
    // The state is already kept, so the first fit lays these notes out.
    if (v.rgba.empty()) {
        return;
    }
    lay_out_notes_now();
    // The whole view, so that the picture comes back where an old note lay.
    paint(0, 0, 0, v.scale.width() - 1, v.scale.height() - 1);
    page_changed(0, 0, 0, v.scale.width() - 1, v.scale.height() - 1);
}

void WebPicture::paint(int view, int wx0, int wy0, int wx1, int wy1) {
    View& v = views[view];
    v.scale.paint_picture(device().screen.pixels(), Palette, CanvasFormat, reinterpret_cast<uint8_t*>(v.rgba.data()),
                          v.scale.width() * 4, wx0, wy0, wx1, wy1);
    if (view == 0) {
        paint_notes(wx0, wy0, wx1, wy1);
    }
}

// Each note is drawn once into pixels of its own, then copied over the
// first view wherever it is painted under it.
void WebPicture::lay_out_notes_now() {
    const PictureScale& scale = views[0].scale;
    note_art.clear();
    for (const NoteBox& box : lay_out_notes(notes, scale, note_size)) {
        Note note;
        note.box = box;
        // From stage to buffer coordinates: with left at 40, a box at x 100 moves to 60.
        note.box.x -= scale.left();
        note.box.y -= scale.top();
        note.art.resize(static_cast<size_t>(box.w) * box.h);
        paint_note(box, CanvasFormat, reinterpret_cast<uint8_t*>(note.art.data()), box.w * 4);
        note_art.push_back(note);
    }
}

void WebPicture::paint_notes(int wx0, int wy0, int wx1, int wy1) {
    View& v = views[0];
    const int width = v.scale.width(), height = v.scale.height();
    for (const Note& note : note_art) {
        const NoteBox& b = note.box;
        // Both ends are inclusive: a note at x 60, 20 wide, ends at 79, so painting 70 to 200
        // copies 70 to 79, starting 10 pixels into the art's row.
        const int x0 = std::max({wx0, b.x, 0}), x1 = std::min({wx1, b.x + b.w - 1, width - 1});
        const int y0 = std::max({wy0, b.y, 0}), y1 = std::min({wy1, b.y + b.h - 1, height - 1});
        for (int y = y0; y <= y1 && x0 <= x1; y++) {
            const uint32_t* from = note.art.data() + static_cast<size_t>(y - b.y) * b.w + (x0 - b.x);
            std::copy(from, from + (x1 - x0 + 1), v.rgba.data() + static_cast<size_t>(y) * width + x0);
        }
    }
}

}  // namespace platform
