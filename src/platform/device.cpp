#include "device.h"

#include <cstring>

namespace platform {

const uint32_t Palette[PaletteSize] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

FrameBuffer::FrameBuffer() {
    std::memset(px, 0, sizeof(px));
    mark_all();
}

void FrameBuffer::mark_all() {
    changed = true;
    dirty.x0 = 0;
    dirty.y0 = 0;
    dirty.x1 = ScreenWidth - 1;
    dirty.y1 = ScreenHeight - 1;
}

void FrameBuffer::clear() {
    std::memset(px, 0, sizeof(px));
    mark_all();
}

void FrameBuffer::set(int x, int y, int color) {
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) {
        return;
    }
    uint8_t& pixel = px[y * ScreenWidth + x];
    const uint8_t value = static_cast<uint8_t>(color & 15);
    if (pixel == value) {
        return;
    }
    pixel = value;
    if (!changed) {
        changed = true;
        dirty.x0 = dirty.x1 = x;
        dirty.y0 = dirty.y1 = y;
        return;
    }
    if (x < dirty.x0)
        dirty.x0 = x;
    if (x > dirty.x1)
        dirty.x1 = x;
    if (y < dirty.y0)
        dirty.y0 = y;
    if (y > dirty.y1)
        dirty.y1 = y;
}

int FrameBuffer::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) {
        return 0;
    }
    return px[y * ScreenWidth + x];
}

bool FrameBuffer::take_changes(Area* area) {
    if (!changed) {
        return false;
    }
    *area = dirty;
    changed = false;
    return true;
}

KeyQueue::KeyQueue() : head(0), count(0) {}

bool KeyQueue::push(unsigned char byte) {
    if (count == Capacity) {
        return false;
    }
    bytes[(head + count) % Capacity] = byte;
    count++;
    return true;
}

int KeyQueue::pop() {
    if (count == 0) {
        return -1;
    }
    const int byte = bytes[head];
    head = (head + 1) % Capacity;
    count--;
    return byte;
}

void KeyQueue::clear() {
    head = 0;
    count = 0;
}

static void set_defaults(Device& dev) {
    dev.screen.clear();
    dev.keys.clear();
    dev.color = 15;
    dev.fill_color = 15;
    dev.text_size = 0;
    dev.result = 0;
    dev.graphics_open = false;
    dev.error.clear();
    dev.random_state = 1;
    dev.window.fullscreen = false;
    dev.window.scale = 0;
    dev.window.icon.clear();
    dev.window.icon_width = 0;
    dev.window.icon_height = 0;
    dev.pads.side[0] = PadMap();
    dev.pads.side[1] = PadMap();
    dev.pads.two_sides = false;
    dev.pads.generation = 0;
}

Device::Device() : host(nullptr), owned_host(nullptr) { set_defaults(*this); }

Device& device() {
    static Device dev;
    return dev;
}

void install_host(Host* host) {
    Device& dev = device();
    dev.host = host;
}

void reset_device() {
    Device& dev = device();
    if (dev.owned_host != nullptr) {
        if (dev.graphics_open) {
            dev.owned_host->close();
        }
        delete dev.owned_host;
        dev.owned_host = nullptr;
    }
    set_defaults(dev);
    dev.host = nullptr;
}

}  // namespace platform
