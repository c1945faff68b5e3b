/*
 * Shows the list of levels and waits for a key that picks one. The number returned is the least
 * time between two steps of the computer, in hundredths of a second, as PlayComputerAt uses it: 30
 * means at most some three steps a second, 5 at most twenty. -1 means no game, and PlayComputer
 * then returns to the menu.
 */
#include "shell/difficulty.h"

#include <cstring>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "shell/padmaps.h"
#include "shell/screens.h"

// The listed choices, each drawn at x = 130 and chosen by its digit.
static const struct {
    const char* key;
    const char* text;
    int y;
} Lines[] = {
    {"1", "(1) Brixel? Huh?? Wazzat?", 150},
    {"2", "(2) Brixel? Oh yeah, I'm pretty good", 200},
    {"3", "(3) I majored in Brixel in University!", 250},
    {"4", "(4) I am the Brixel God!  Bring it on!", 300},
    {"5", "(5) I'm intimidated, take me back to the main menu!", 350},
};

// A tap on a line types its digit.
static void TellScreen() {
    platform::PictureTap taps[5];
    for (int i = 0; i < 5; i++) {
        // Counts 8 pixels a character. The first line has 25, so its 200 pixels end at 329 and the
        // tap area runs from 120 to 339, ten more on each side.
        const int width = 8 * static_cast<int>(std::strlen(Lines[i].text));
        taps[i] = LineTap(130 - 10, 130 + width + 9, Lines[i].y, Lines[i].key);
    }
    SetScreenDifficulty(taps, 5);
}

int getdroptime() {
    UsePadsForDifficulty();
    TellScreen();
    clearviewport();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    setcolor(15);
    outtextxy(100, 100, "Choose difficulty level");
    for (const auto& line : Lines) {
        outtextxy(130, line.y, line.text);
    }

    for (;;) {
        int result;
        switch (getch()) {
            case '1':
                result = 30;
                break;
            case '2':
                result = 20;
                break;
            case '3':
                result = 10;
                break;
            case '4':
                result = 5;
                break;
            case '5':
            case 'q':
                result = -1;
                break;
            case '6':
                // Not in the list: with 0 the computer steps on every pass of the game loop.
                result = 0;
                break;
            default:
                // Goes back to getch, leaving the list on the screen; only an accepted key clears
                // it.
                continue;
        }
        clearviewport();
        return result;
    }
}
