#include "window_screen.h"

#include <algorithm>
#include <cstring>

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

// A GL that rasterises on the CPU is no acceleration: the window surface,
// updated only where the picture changed, costs far less.
bool is_software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    typedef const unsigned char* (*GetString)(unsigned int);
    GetString get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) {
        return false;
    }
    const unsigned GlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(get_string(GlRenderer));
    if (name == nullptr) {
        return false;
    }
    return std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
           std::strstr(name, "Software Rasterizer") != nullptr || std::strstr(name, "swrast") != nullptr;
}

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

WindowScreen::WindowScreen()
    : window(nullptr), renderer(nullptr), texture(nullptr), screen_copy(nullptr), shown_w(0), shown_h(0) {}

// An accelerated renderer when there is one; otherwise SDL's software
// window surface.
bool WindowScreen::start(SDL_Window* win, std::string* error) {
    window = win;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer != nullptr && is_software_gl(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (renderer != nullptr) {
        SDL_RenderSetLogicalSize(renderer, ScreenWidth, ScreenHeight);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                    ScreenHeight);
        if (texture == nullptr) {
            *error = SDL_GetError();
            return false;
        }
        return true;
    }
    // Left to itself SDL would back the surface with a GL texture again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    screen_copy = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (screen_copy == nullptr || SDL_GetWindowSurface(window) == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    return true;
}

void WindowScreen::stop() {
    if (texture != nullptr)
        SDL_DestroyTexture(texture);
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (screen_copy != nullptr)
        SDL_FreeSurface(screen_copy);
    texture = nullptr;
    renderer = nullptr;
    screen_copy = nullptr;
    window = nullptr;
    shown_w = 0;
    shown_h = 0;
}

void WindowScreen::present(const Area& area, bool all) {
    if (renderer != nullptr) {
        present_renderer();
    } else {
        present_surface(area, all);
    }
}

void WindowScreen::present_renderer() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        copy_rows(pixels, pitch, whole_screen());
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

// Scales only the changed area into the window surface and shows just
// that part; a new window size repaints everything with black bars.
void WindowScreen::present_surface(const Area& changed, bool all) {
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
