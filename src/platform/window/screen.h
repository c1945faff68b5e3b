// What the window shows: the frame buffer scaled into the window surface
// (picture_scale.h says how), and the notes over it (notes.h), which the
// frame buffer never holds.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/notes.h"
#include "platform/picture_scale.h"

namespace platform {

class WindowScreen {
public:
    WindowScreen();
    // Starts drawing into the window; on failure fills error.
    bool start(SDL_Window* window, std::string* error);
    void stop();
    // Shows the changed rectangles of the frame buffer, or all of it.
    void present(const std::vector<Area>& changes, bool all);
    // The notes over the picture from the next present on. True when they
    // changed: the next present must then show everything, to take away
    // what no note covers any more.
    bool set_notes(const NoteState& state);

private:
    void fill_bars(SDL_Surface* target);
    SDL_Rect scale_into(SDL_Surface* target, const Area& area, const PictureScale::Format& format);
    SDL_Rect blit_whole(SDL_Surface* target);
    void draw_notes(SDL_Surface* target, bool all);
    void lay_out_notes_for(int window_w, int window_h);
    void free_notes();

    SDL_Window* window;
    SDL_Surface* screen_copy;  // the frame buffer in the window's colours
    int shown_w;
    int shown_h;
    PictureScale scale;                 // for the window size shown
    std::vector<SDL_Rect> shown_rects;  // the window rectangles of the present under way
    NoteState notes;
    int notes_w, notes_h;                // the window size the boxes were laid out for
    std::vector<SDL_Surface*> note_art;  // each box drawn, the same order as note_boxes
    std::vector<NoteBox> note_boxes;
};

// The whole 640 x 480 screen as an area.
Area whole_screen();

}  // namespace platform
