/*
 * Turns the command line and the saved settings into one run of the program, and its result into
 * the exit code. Text requests, bad usage (2) and settings commands end before any window option
 * is set; otherwise the options go to the platform and control passes to a replay or to the normal
 * game.
 */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/face.h"
#include "platform/link.h"
#include "platform/settings_file.h"
#include "platform/sound.h"
#include "shell/brixelai.h"
#include "shell/cmdline.h"
#include "shell/icon.h"

int main(int argc, char** argv) {
    CommandLine options;
    std::string text;
    switch (ReadCommandLine(argc, argv, &options, &text)) {
        case PrintAndEnd:
            return PrintText(stdout, stderr, text);
        case BadUsage:
            std::fputs(text.c_str(), stderr);
            return 2;
        case RunGame:
            break;
    }
    const std::string damaged = platform::load_settings();
    if (!damaged.empty()) {
        std::fprintf(stderr, "brixel-ai: %s\n", damaged.c_str());
    }
    if (options.print_settings || !options.set.empty()) {
        return ChangeOrPrintSettings(options, stdout, stderr);
    }
    // Has to come before the values are read below, so that the window and the sound get this
    // run's choices.
    platform::settings_for_this_run(options.fullscreen, options.scale, options.sound);
    const platform::Settings& settings = platform::current_settings();
    platform::set_window_options(settings.fullscreen, settings.scale);
    platform::set_sound(settings.sound);
    // The same cells as the installed icon, at a size desktops scale well.
    const int iconSize = 64;
    std::vector<uint32_t> icon(iconSize * iconSize);
    DrawIcon(iconSize, icon.data());
    platform::set_window_icon(icon.data(), iconSize, iconSize);
    platform::set_link_ca_file(options.ca_file);
    if (!options.server.empty()) {
        // This only leaves a request: the menu sees it through online_asked() and PlayOnline()
        // takes it.
        platform::ask_online(options.server, options.code);
    }
    if (!options.replay.empty()) {
        return ReplayMain(options.replay.c_str());
    }
    return BrixelMain();
}
