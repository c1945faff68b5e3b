/*
 * Each call stores its setting in the one shared device() record, where it stays until it is set
 * again. Changes to the icon, the online note and the screen are also reported to the host, but
 * only while a host exists and graphics are open.
 */
#include "face.h"

#include "device.h"

namespace platform {

void set_window_options(bool fullscreen, int scale) {
    WindowSettings& w = device().window;
    w.fullscreen = fullscreen;
    w.scale = scale;
}

void set_window_icon(const uint32_t* rgba, int width, int height) {
    Device& dev = device();
    WindowSettings& w = dev.window;
    if (rgba == nullptr || width <= 0 || height <= 0) {
        w.icon.clear();
        w.icon_width = 0;
        w.icon_height = 0;
    } else {
        // The pixels are copied, so the caller's array need not outlive the call.
        w.icon.assign(rgba, rgba + width * height);
        w.icon_width = width;
        w.icon_height = height;
    }
    if (dev.host != nullptr && dev.graphics_open) {
        dev.host->icon_changed();
    }
}

void set_results_note(const std::string& text) { device().results_note = text; }

void set_online_note(const std::string& text) {
    Device& dev = device();
    // An unchanged note stops here, so setting it repeatedly does not trouble the host.
    if (dev.online_note == text) {
        return;
    }
    dev.online_note = text;
    if (dev.host != nullptr && dev.graphics_open) {
        dev.host->notes_changed();
    }
}

void set_pad_maps(const PadMap* first, const PadMap* second) {
    Device& dev = device();
    dev.pads.two_sides = second != nullptr;
    dev.pads.side[0] = first != nullptr ? *first : PadMap();
    dev.pads.side[1] = second != nullptr ? *second : PadMap();
    // Goes up on each call, even when the maps are equal to the old ones.
    dev.pads.generation++;
}

void set_screen(const ScreenParts& screen) {
    Device& dev = device();
    dev.screen_parts = screen;
    if (dev.host != nullptr && dev.graphics_open) {
        dev.host->screen_changed();
    }
}

}  // namespace platform
