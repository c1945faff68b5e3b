#include "screen.h"

#include <algorithm>

namespace platform {

Area whole_screen() {
    Area a;
    a.x0 = 0;
    a.y0 = 0;
    a.x1 = ScreenWidth - 1;
    a.y1 = ScreenHeight - 1;
    return a;
}

namespace {

void copy_rows(void* pixels, int pitch, const Area& area) {
    const uint8_t* src = device().screen.pixels();
    for (int y = area.y0; y <= area.y1; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = area.x0; x <= area.x1; x++) {
            row[x] = 0xFF000000u | Palette[src[y * ScreenWidth + x]];
        }
    }
}

}  // namespace

WindowScreen::WindowScreen() : window(nullptr), screen_copy(nullptr), shown_w(0), shown_h(0), notes_w(0), notes_h(0) {}

// The window surface, updated only where the picture changed: cheaper here
// than any renderer at every size, and a renderer would load a GL driver
// (tens of megabytes and a dozen threads even where it draws on the CPU)
// and make SDL replace the window, which flashes.
bool WindowScreen::start(SDL_Window* win, std::string* error) {
    window = win;
    screen_copy = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (screen_copy == nullptr || SDL_GetWindowSurface(window) == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    return true;
}

void WindowScreen::stop() {
    if (screen_copy != nullptr)
        SDL_FreeSurface(screen_copy);
    screen_copy = nullptr;
    free_notes();
    window = nullptr;
    shown_w = 0;
    shown_h = 0;
}

// Scales only the changed rectangles into the window surface and shows just
// those; a new window size repaints everything with black bars.
void WindowScreen::present(const std::vector<Area>& changes, bool all) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr) {
        return;
    }
    bool repaint_all = all;
    if (target->w != shown_w || target->h != shown_h) {
        shown_w = target->w;
        shown_h = target->h;
        scale.fit(shown_w, shown_h);
        repaint_all = true;
    }
    if (repaint_all) {
        fill_bars(target);
    }
    shown_rects.clear();
    if (target->format->BytesPerPixel != 4) {
        shown_rects.push_back(blit_whole(target));
    } else if (!SDL_MUSTLOCK(target) || SDL_LockSurface(target) == 0) {
        const SDL_PixelFormat* f = target->format;
        PictureScale::Format format;
        format.r_shift = f->Rshift;
        format.g_shift = f->Gshift;
        format.b_shift = f->Bshift;
        format.opaque = f->Amask;
        if (repaint_all) {
            shown_rects.push_back(scale_into(target, whole_screen(), format));
        } else {
            for (const Area& a : changes) {
                shown_rects.push_back(scale_into(target, a, format));
            }
        }
        if (SDL_MUSTLOCK(target)) {
            SDL_UnlockSurface(target);
        }
    }
    draw_notes(target, repaint_all);
    if (repaint_all) {
        SDL_UpdateWindowSurface(window);
    } else if (!shown_rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window, shown_rects.data(), static_cast<int>(shown_rects.size()));
    }
}

bool WindowScreen::set_notes(const NoteState& state) {
    if (state == notes) {
        return false;
    }
    notes = state;
    free_notes();
    return true;
}

void WindowScreen::free_notes() {
    for (SDL_Surface* art : note_art) {
        SDL_FreeSurface(art);
    }
    note_art.clear();
    note_boxes.clear();
    notes_w = notes_h = 0;
}

// Each note is drawn once into a picture of its own, which then goes over
// the window's picture wherever that was painted again.
void WindowScreen::lay_out_notes_for(int window_w, int window_h) {
    free_notes();
    notes_w = window_w;
    notes_h = window_h;
    note_boxes = lay_out_notes(notes, scale);
    PictureScale::Format format;
    format.r_shift = 16;
    format.g_shift = 8;
    format.b_shift = 0;
    format.opaque = 0xFF000000u;
    for (const NoteBox& box : note_boxes) {
        SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (art != nullptr) {
            SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_NONE);
            paint_note(box, format, static_cast<uint8_t*>(art->pixels), art->pitch);
        }
        note_art.push_back(art);
    }
}

// Draws again the notes that a rectangle just painted overlaps (every note,
// with all), and adds the places of those drawn to the rectangles shown.
void WindowScreen::draw_notes(SDL_Surface* target, bool all) {
    if (!notes.any()) {
        return;
    }
    if (notes_w != target->w || notes_h != target->h) {
        lay_out_notes_for(target->w, target->h);
    }
    const size_t painted = shown_rects.size();
    for (size_t i = 0; i < note_boxes.size(); i++) {
        SDL_Rect place = {note_boxes[i].x, note_boxes[i].y, note_boxes[i].w, note_boxes[i].h};
        bool overlaps = all;
        for (size_t r = 0; r < painted && !overlaps; r++) {
            overlaps = SDL_HasIntersection(&place, &shown_rects[r]) == SDL_TRUE;
        }
        if (note_art[i] == nullptr || !overlaps) {
            continue;
        }
        SDL_BlitSurface(note_art[i], nullptr, target, &place);  // clips place to the window
        if (place.w > 0 && place.h > 0) {
            shown_rects.push_back(place);
        }
    }
}

// Black around the picture; the picture paints the rest.
void WindowScreen::fill_bars(SDL_Surface* target) {
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const int right = scale.left() + scale.width();
    const int bottom = scale.top() + scale.height();
    SDL_Rect bars[4] = {
        {0, 0, target->w, scale.top()},
        {0, bottom, target->w, target->h - bottom},
        {0, scale.top(), scale.left(), scale.height()},
        {right, scale.top(), target->w - right, scale.height()},
    };
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_FillRect(target, &bar, black);
        }
    }
}

SDL_Rect WindowScreen::scale_into(SDL_Surface* target, const Area& area, const PictureScale::Format& format) {
    int wx0, wy0, wx1, wy1;
    scale.shown_area(area.x0, area.y0, area.x1, area.y1, &wx0, &wy0, &wx1, &wy1);
    SDL_Rect to;
    to.x = scale.left() + wx0;
    to.y = scale.top() + wy0;
    to.w = wx1 - wx0 + 1;
    to.h = wy1 - wy0 + 1;
    scale.paint(device().screen.pixels(), Palette, format, static_cast<uint8_t*>(target->pixels), target->pitch, wx0,
                wy0, wx1, wy1);
    return to;
}

// For a window surface of another depth: SDL converts the whole picture.
SDL_Rect WindowScreen::blit_whole(SDL_Surface* target) {
    copy_rows(screen_copy->pixels, screen_copy->pitch, whole_screen());
    SDL_Rect to;
    to.x = scale.left();
    to.y = scale.top();
    to.w = scale.width();
    to.h = scale.height();
    SDL_BlitScaled(screen_copy, nullptr, target, &to);
    return to;
}

}  // namespace platform
