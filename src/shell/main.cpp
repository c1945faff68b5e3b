#include <cstdio>
#include <string>

#include "platform/face.h"
#include "shell/brixelai.h"
#include "shell/cmdline.h"

int main(int argc, char** argv) {
    CommandLine options;
    std::string text;
    switch (ReadCommandLine(argc, argv, &options, &text)) {
        case PrintAndEnd:
            std::fputs(text.c_str(), stdout);
            return 0;
        case BadUsage:
            std::fputs(text.c_str(), stderr);
            return 2;
        case RunGame:
            break;
    }
    platform::set_window_options(options.fullscreen, options.scale);
    return BrixelMain();
}
