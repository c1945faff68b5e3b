#include "window_screen.h"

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

void add_area(Area* into, const Area& a) {
    into->x0 = std::min(into->x0, a.x0);
    into->y0 = std::min(into->y0, a.y0);
    into->x1 = std::max(into->x1, a.x1);
    into->y1 = std::max(into->y1, a.y1);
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

// First window pixel whose source pixel is at or after `from`, with one
// mapping for the whole window, so that partial updates meet without seams.
int first_shown(int from, int size, int source_size) { return (from * size + source_size - 1) / source_size; }

}  // namespace

WindowScreen::WindowScreen() : window(nullptr), screen_copy(nullptr), shown_w(0), shown_h(0) {}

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
    window = nullptr;
    shown_w = 0;
    shown_h = 0;
}

// Scales only the changed area into the window surface and shows just
// that part; a new window size repaints everything with black bars.
void WindowScreen::present(const Area& changed, bool all) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr) {
        return;
    }
    bool repaint_all = all;
    if (target->w != shown_w || target->h != shown_h) {
        shown_w = target->w;
        shown_h = target->h;
        repaint_all = true;
    }
    Fit fit;
    fit.w = target->w;
    fit.h = target->w * 3 / 4;
    if (fit.h > target->h) {
        fit.h = target->h;
        fit.w = target->h * 4 / 3;
    }
    fit.left = (target->w - fit.w) / 2;
    fit.top = (target->h - fit.h) / 2;
    if (repaint_all) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    }
    const Area area = repaint_all ? whole_screen() : changed;
    SDL_Rect to;
    if (target->format->BytesPerPixel == 4) {
        to = scale_into(target, fit, area);
    } else {
        to = blit_whole(target, fit);
    }
    if (repaint_all) {
        SDL_UpdateWindowSurface(window);
    } else if (to.w > 0 && to.h > 0) {
        SDL_UpdateWindowSurfaceRects(window, &to, 1);
    }
}

SDL_Rect WindowScreen::scale_into(SDL_Surface* target, const Fit& fit, const Area& area) {
    SDL_Rect to;
    to.x = fit.left + first_shown(area.x0, fit.w, ScreenWidth);
    to.y = fit.top + first_shown(area.y0, fit.h, ScreenHeight);
    to.w = fit.left + first_shown(area.x1 + 1, fit.w, ScreenWidth) - to.x;
    to.h = fit.top + first_shown(area.y1 + 1, fit.h, ScreenHeight) - to.y;
    uint32_t colours[PaletteSize];
    for (int i = 0; i < PaletteSize; i++) {
        colours[i] = SDL_MapRGB(target->format, (Palette[i] >> 16) & 0xFF, (Palette[i] >> 8) & 0xFF, Palette[i] & 0xFF);
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
        to.w = 0;
        return to;
    }
    const uint8_t* src = device().screen.pixels();
    for (int y = to.y; y < to.y + to.h; y++) {
        const uint8_t* src_row = src + (y - fit.top) * ScreenHeight / fit.h * ScreenWidth;
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + y * target->pitch);
        for (int x = to.x; x < to.x + to.w; x++) {
            row[x] = colours[src_row[(x - fit.left) * ScreenWidth / fit.w]];
        }
    }
    if (SDL_MUSTLOCK(target)) {
        SDL_UnlockSurface(target);
    }
    return to;
}

// For a window surface of another depth: SDL converts the whole picture.
SDL_Rect WindowScreen::blit_whole(SDL_Surface* target, const Fit& fit) {
    copy_rows(screen_copy->pixels, screen_copy->pitch, whole_screen());
    SDL_Rect to;
    to.x = fit.left;
    to.y = fit.top;
    to.w = fit.w;
    to.h = fit.h;
    SDL_BlitScaled(screen_copy, nullptr, target, &to);
    return to;
}

}  // namespace platform
