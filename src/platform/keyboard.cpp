#include "keyboard.h"

#include "device.h"

using platform::device;
using platform::Device;

int kbhit() {
    Device& dev = device();
    if (dev.keys.empty() && dev.host != nullptr && dev.graphics_open) {
        // A pass that handled a key byte may have left out a step due in
        // its hundredth (a game loop makes no gravity step then): the pass
        // after it looks again at once. Otherwise nothing the game does by
        // time can change before its next step falls due, or, where it named
        // none, before the clock's next hundredth.
        const long long now = dev.host->clock_hundredths();
        long long until = now + 1;
        if (dev.byte_read) {
            until = now;
        } else if (dev.due_set) {
            until = dev.due;
        }
        dev.host->poll_until(until);
    }
    dev.due_set = false;
    dev.byte_read = false;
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
    dev.byte_read = true;
    return dev.keys.pop();
}
