/*
 * Runs the program from the opening of graphics to their closing, either as the menu loop or as
 * one replay. BrixelMain hands control to the chosen mode, which returns here when it is done, and
 * goes round until the menu gives 5. Both entries return 1 when graphics do not start and 0 after
 * a normal end.
 */
#include "shell/brixelai.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/link.h"
#include "shell/games.h"
#include "shell/menu.h"
#include "shell/online.h"
#include "shell/padmaps.h"
#include "shell/replay.h"
#include "shell/results_screen.h"
#include "shell/screens.h"
#include "shell/settings_screen.h"
#include "shell/viewer.h"

// Graphics, or on the console why not, after a key.
static bool StartGraphics() {
    int gdriver = DETECT;
    int gmode = 0;
    initgraph(&gdriver, &gmode, "");
    const int errorcode = graphresult();
    if (errorcode != grOk) {
        std::printf("Graphics error: %s\n", grapherrormsg(errorcode));
        std::printf("Press any key to halt:");
        // The prompt has no newline, so without the flush it could stay in the buffer while getch
        // waits.
        std::fflush(stdout);
        getch();
        return false;
    }
    return true;
}

int BrixelMain() {
    if (!StartGraphics()) {
        return 1;
    }

    platform::randomize();

    int stillplaying = 1;
    while (stillplaying) {
        // A game online asked for at the start goes there before the menu.
        switch (platform::online_asked() ? MenuOnline : menu()) {
            case 0:
                PlayComputer();
                break;
            case 1:
                PlayAlone();
                break;
            case 2:
                PlayFriend();
                break;
            case 3:
                // The page is drawn first, then pads and screen are set for any key; getch holds
                // the page until one comes, and the view is cleared for the menu.
                DisplayFile("keys.txt");
                UsePadsForAnyKey();
                SetScreenAnyKey(platform::ScreenPage);
                getch();
                clearviewport();
                break;
            case 4:
                DisplayFile("about.txt");
                UsePadsForAnyKey();
                SetScreenAnyKey(platform::ScreenPage);
                getch();
                clearviewport();
                break;
            case 5:
                stillplaying = 0;
                break;
            case MenuBestResults:
                ShowBestResults();
                break;
            case MenuOnline:
                PlayOnline();
                break;
            case MenuSettings:
                SettingsScreen();
                break;
            default:
                break;
        }
    }

    closegraph();
    return 0;
}

int ReplayMain(const char* path) {
    platform::KeyStream stream;
    ReplayGame game;
    std::string why;
    // The file is read and its game understood before graphics start, so a bad one costs only a
    // line on standard error. The || stops at the first failure, so why tells of that one.
    if (!platform::read_stream_file(path, &stream, &why) || !ReadReplayGame(stream.game, &game, &why)) {
        std::fprintf(stderr, "brixel-ai: %s: %s\n", path, why.c_str());
        return 1;
    }
    if (!StartGraphics()) {
        return 1;
    }
    PlayReplay(stream, game, path);
    closegraph();
    return 0;
}
