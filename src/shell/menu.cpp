/*
 * Shows the main menu and turns key bytes into the number of what was chosen, while a
 * demonstration game runs beside it. Each pass of the loop redraws the entries if the highlight
 * moved, handles at most one key byte, looks for a request to play online, and gives the
 * demonstration a turn. Each way out clears the screen and then ends the demonstration.
 */
#include "shell/menu.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/link.h"
#include "shell/demo.h"
#include "shell/padmaps.h"
#include "shell/screens.h"

static const char* const Entries[6] = {
    "Play Computer!",
    "Play alone (I'm a loner!)",
    "Play a friend (I'm popular!)",
    "I'm dumb, what are the keys?",
    "Who made this awesome program?",
    "Fine, be that way, leave!",
};

// F2, F3 and F4 give 0 and then these bytes, which alone are '<', '=' and
// '>' and do nothing.
static const int F2Scan = 60;
static const int F3Scan = 61;
static const int F4Scan = 62;

static void DrawEntries(int choice) {
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    for (int i = 0; i < 6; i++) {
        setcolor(i == choice ? 10 : 15);
        outtextxy(50, 150 + 50 * i, Entries[i]);
    }
    setcolor(15);
}

// The face learns where the entries and the title are, and what a tap on
// each entry gives from the highlight now shown.
static void TellScreen(int choice, const CDemoGame& demo) {
    int widest = 0;
    for (const char* entry : Entries) {
        widest = std::max(widest, static_cast<int>(std::strlen(entry)));
    }
    const int titleX = getmaxx() / 2 - 120;
    const platform::Area title = {titleX - 8, 12, titleX + 9 * 24 + 7, 47};
    // The longest entry has 30 characters of 8 pixels, so the entries' right edge is 50 + 240 + 9
    // = 299.
    SetScreenMenu(choice, 6, 40, 50 + 8 * widest + 9, 150, title, demo.Player());
}

// The menu's key bytes that leave it: the screen cleared, the
// demonstration ended.
static int Leave(CDemoGame* demo, int result) {
    clearviewport();
    demo->End();
    return result;
}

int menu() {
    UsePadsForMenu();
    CDemoGame demo;
    demo.TakeReferenceTime();

    setcolor(14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(getmaxx() / 2 - 120, 20, "Brixel AI");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);

    demo.Start();

    int choice = 0;
    // Differs from choice so that the first pass draws the entries and tells the face where they
    // are.
    int choiceold = 1;
    int previous = -1;
    for (;;) {
        if (choice != choiceold) {
            choiceold = choice;
            DrawEntries(choice);
            TellScreen(choice, demo);
        }
        if (kbhit()) {
            const int input = getch();
            // previous starts at -1, so the very first byte is not taken for the second half of a
            // function key.
            const bool extended = previous == 0;
            previous = input;
            switch (input) {
                // The arrows are not checked for a leading 0, so capital P (80) and H (72) move
                // the highlight too.
                case 80:
                    choice = (choice + 1) % 6;
                    break;
                case 72:
                    choice = choice - 1;
                    // In C++ -1 % 6 is -1, so going up from entry 0 needs this test to reach 5.
                    if (choice == -1) {
                        choice = 5;
                    }
                    break;
                case 32:
                case 13:
                    return Leave(&demo, choice);
                case 113:
                    return Leave(&demo, 5);
                case F3Scan:
                    if (extended) {
                        return Leave(&demo, MenuBestResults);
                    }
                    break;
                case F2Scan:
                    if (extended) {
                        return Leave(&demo, MenuSettings);
                    }
                    break;
                case F4Scan:
                    if (extended) {
                        clearviewport();
                        demo.End();
                        return MenuOnline;
                    }
                    break;
                default:
                    break;
            }
        }
        // The request is only looked at here; PlayOnline() takes it, with its server and code.
        if (platform::online_asked()) {
            clearviewport();
            demo.End();
            return MenuOnline;
        }
        demo.Turn();
    }
}
