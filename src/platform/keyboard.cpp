#include "keyboard.h"

#include "device.h"

using platform::device;
using platform::Device;

int kbhit() {
    Device& dev = device();
    if (!dev.keys.empty()) {
        return 1;
    }
    // The game polls in a tight loop; between two hundredths of its clock
    // there is nothing for it to do.
    if (dev.host != nullptr && dev.graphics_open) {
        dev.host->poll_until_next_hundredth();
    }
    return dev.keys.empty() ? 0 : 1;
}

int getch() {
    Device& dev = device();
    if (!dev.graphics_open) {
        if (dev.host == nullptr) {
            return 0;
        }
        return dev.host->console_getch();
    }
    while (dev.keys.empty()) {
        dev.host->wait_for_key();
    }
    return dev.keys.pop();
}
