/*
 * Draws the choices once, then reads keys until one of them stands for a step interval or for
 * going back, and returns that number with the screen cleared again.
 */
#include "shell/difficulty.h"

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "shell/padmaps.h"

int getdroptime() {
    UsePadsForDifficulty();
    clearviewport();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    setcolor(15);
    outtextxy(100, 100, "Choose difficulty level");
    outtextxy(130, 150, "(1) Brixel? Huh?? Wazzat?");
    outtextxy(130, 200, "(2) Brixel? Oh yeah, I'm pretty good");
    outtextxy(130, 250, "(3) I majored in Brixel in University!");
    outtextxy(130, 300, "(4) I am the Brixel God!  Bring it on!");
    outtextxy(130, 350, "(5) I'm intimidated, take me back to the main menu!");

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
                result = 0;
                break;
            default:
                // This continues the for loop, not the switch: the screen stays as it is and
                // result, still unset, is not returned. Both bytes of an arrow key end up here.
                continue;
        }
        clearviewport();
        return result;
    }
}
