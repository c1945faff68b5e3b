// Saves the settings screen as the headless twin draws it when F2 opens
// it, with the given settings (as --set takes them), so that the window and
// the page can be compared with it pixel for pixel.
//
// Usage: settings_snapshot OUT.png [NAME=VALUE]...
#include <cstdio>
#include <string>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/settings.h"
#include "shell/settings_screen.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_snapshot OUT.png [NAME=VALUE]...\n");
        return 2;
    }
    platform::HeadlessTwin twin;
    platform::Settings settings = platform::current_settings();
    for (int i = 2; i < argc; i++) {
        const std::string set = argv[i];
        const size_t equals = set.find('=');
        std::string why;
        const int index = platform::setting_index(set.substr(0, equals));
        if (equals == std::string::npos || !platform::set_setting(&settings, index, set.substr(equals + 1), &why)) {
            std::fprintf(stderr, "settings_snapshot: %s: %s\n", set.c_str(), why.c_str());
            return 2;
        }
    }
    std::string note;
    platform::change_settings(settings, &note);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    bool saved = false;
    twin.call([&] { saved = twin.save_png(argv[1]); });
    twin.keys("\x1b");
    SettingsScreen();
    closegraph();
    return saved ? 0 : 1;
}
