// What the browser face's parts share: the page around the canvas and the
// files kept in the browser's storage.
#pragma once

#include <cstdint>
#include <string>

#include "platform/face.h"

namespace platform {

// The page (page.html) around the canvas.
bool page_ready();
// The game has started: the page lays itself out, which gives the picture
// its size (WebPicture::fit).
void page_opened();
// The picture canvas `view` shows, width x height RGBA pixels at left, top
// of its stage; the page keeps the pointer until the next call.
void page_picture(int view, const uint32_t* rgba, int width, int height, int left, int top);
// A rectangle of a view's picture that changed; the rectangles are shown at
// once, the page being in its animation frame (page_ask_frame).
void page_changed(int view, int x0, int y0, int x1, int y1);
// The frame buffer changed: at its next animation frame the page asks for
// the changes (brixel_frame), so they are painted once a frame however
// often the game draws.
void page_ask_frame();
// Which screen shows and the parts of its picture that matter (face.h):
// the page lays itself out around them.
void page_screen(const ScreenParts& screen);
// Shakes the device: milliseconds on, off, on...; where the page's switch
// lets it and the browser can.
void page_vibrate(const int* pattern, int count);
void page_toggle_fullscreen();
// The one line of text under the canvas.
void page_say(const char* text);
// Whether the game is paused, for the page's title and those who cannot see
// the note over the picture (which says tap where the page is played by
// touch).
void page_paused(bool paused, bool by_touch);
// The current screen's pads play one side or two: on a touch screen the
// page draws a set of controls for each.
void page_sides(int sides);
// Whether the page's controls vibrate as they are pressed.
void page_vibration(bool on);
// The page's Sound toggle shows whether sound is on.
void page_sound(bool on);
// The room the player opened, shown beside the picture with a link that
// joins it ("" once left); the last server played on, kept by the page.
void page_room(const char* server, const char* code);
std::string page_remembered_server();
void page_remember_server(const char* address);
// The canvas goes black and the page offers to play again.
void page_ended();

// The files of the game: its pages where an installed game keeps them, and
// a current folder in the page's memory, its results log loaded from the
// browser's storage before the game starts, followed by the records an
// earlier game of the page could not store. What the storage refuses is said
// in the page; the game plays all the same, and *problem is set only when
// there is no folder at all.
void prepare_files(std::string* problem);
// Saves the results log in the browser's storage and waits for that: the
// stored log (another tab's records included) followed by what the log here
// gained since the last good load or save. On failure the page says so,
// error holds why, nothing is lost, not even by playing again, and the next
// save that works writes it all.
bool save_files(std::string* error);

}  // namespace platform
