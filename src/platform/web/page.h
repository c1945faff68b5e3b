// What the browser face's parts share: the page around the canvas and the
// files kept in the browser's storage.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The page (page.html) around the canvas.
bool page_ready();
// The 640 x 480 RGBA picture the canvas shows; the page keeps the pointer.
void page_attach(const uint32_t* rgba);
// A rectangle of the picture that changed; the rectangles are shown at the
// next frame.
void page_changed(int x0, int y0, int x1, int y1);
void page_toggle_fullscreen();
// The one line of text under the canvas.
void page_say(const char* text);
// The canvas goes black and the line says how to start again.
void page_ended();

// The files of the game: its pages where an installed game keeps them, and
// a current folder in the page's memory, its results log loaded from the
// browser's storage before the game starts. What the storage refuses is said
// in the page; the game plays all the same, and *problem is set only when
// there is no folder at all.
void prepare_files(std::string* problem);
// Saves the results log in the browser's storage and waits for that: the
// stored log (another tab's records included) followed by what the log here
// gained after its first log_size_saved bytes, the size at the last good
// load or save. On failure the page says so, error holds why, nothing is
// lost, and the next save that works writes it all.
bool save_files(long long log_size_saved, std::string* error);

}  // namespace platform
